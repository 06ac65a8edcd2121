/*
 * Describes PDFium's C interface as a table of function pointers that starts empty and is filled
 * at run time. QM_ENGINE_ENTRY_POINTS is the single list: PdfiumApi expands it into null members,
 * and bind_library expands it again to look up each symbol by name. A new entry therefore extends
 * both, and its symbol becomes a requirement for loading. The compiler cannot compare these
 * declarations with the library, so signatures, field order and constants must match its binary
 * interface exactly. PDFium is not thread-safe, so Pdfium runs its calls under a lock.
 */
#pragma once

// Our own declarations of the PDF engine's C interface: only the types and
// entry points this program calls, resolved at run time from the library.

namespace qm::pdf {

// These tags are declared without a body, so the program can hold pointers to engine objects but
// not look inside or create them. One tag per kind makes passing a page where a document is
// expected a compile error, which void pointers would let through.
struct EngineDocument;
struct EnginePage;
struct EngineTextPage;
struct EngineBitmap;
struct EngineForm;
struct EngineFont;
// FPDFPage_InsertObject hands ownership to the page; FPDFPageObj_Destroy is for objects that were
// not inserted or were taken out again by FPDFPage_RemoveObject. Destroying one the page still
// holds would free it twice.
struct EnginePageObject;
struct EngineAnnotation;
struct EnginePageObjectMark;
struct EngineClipPath;
struct EnginePathSegment;

using FPDF_DOCUMENT = EngineDocument*;
using FPDF_PAGE = EnginePage*;
using FPDF_TEXTPAGE = EngineTextPage*;
using FPDF_BITMAP = EngineBitmap*;
using FPDF_FORMHANDLE = EngineForm*;
using FPDF_FONT = EngineFont*;
using FPDF_PAGEOBJECT = EnginePageObject*;
using FPDF_ANNOTATION = EngineAnnotation*;
using FPDF_PAGEOBJECTMARK = EnginePageObjectMark*;
using FPDF_CLIPPATH = EngineClipPath*;
using FPDF_PATHSEGMENT = EnginePathSegment*;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned int;

// The field list ends where version 2 of the record does, matching the version that Pdfium's
// constructor sets. A higher version number needs the further fields added first, or the engine
// reads past the end.
struct FPDF_LIBRARY_CONFIG {
  int version;
  const char** m_pUserFontPaths;
  void* m_pIsolate;
  unsigned int m_v8EmbedderSlot;
};

// Lets the engine pull a file's bytes through a callback. FPDF_LoadCustomDocument reads on demand,
// so whatever m_GetBlock reads from must stay available until the document is closed.
struct FPDF_FILEACCESS {
  // unsigned long has 32 bits on Windows, so a length there tops out at 4294967295 bytes; a larger
  // size would wrap when converted.
  unsigned long m_FileLen;
  // Copies `size` bytes starting at `position` into `buffer` and returns nonzero, or 0 on failure.
  // `param` is m_Param handed back, which is how a plain function pointer reaches its source.
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
  void* m_Param;
};

// Version 1 of the form-fill record: a version number, sixteen optional
// callbacks and a JavaScript platform pointer. We provide no callbacks; the
// engine checks each for null before calling it. The spare slots keep the
// record larger than anything version 1 may read.
struct FPDF_FORMFILLINFO {
  // The engine keeps the address of this record, so it must stay alive and in place until
  // FPDFDOC_ExitFormFillEnvironment.
  int version;
  void* callbacks[16];
  void* m_pJsPlatform;
  void* spare[24];
};

struct FPDF_FILEWRITE {
  int version;
  // There is no separate user pointer: `self` is the record passed to the save, so a writer can
  // keep its state in a larger struct that begins with this one. Returning 0 makes the save fail.
  int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

// Edges in page space with y upwards, so top is normally the larger y. The order differs between
// calls: FPDFPageObj_GetBounds writes left, bottom, right, top, and FPDFText_GetCharBox writes
// left, right, bottom, top. Since the types within each call are alike, a mix-up compiles.
struct FS_RECTF {
  float left;
  float top;
  float right;
  float bottom;
};

// Four corners rather than four edges, so a turned object keeps its shape: a 10 by 10 square
// turned by 45 degrees has an upright bounding box about 14.1 wide, with twice the area.
struct FS_QUADPOINTSF {
  float x1, y1, x2, y2, x3, y3, x4, y4;
};

// The transformation (a b c d e f) of a page object.
struct FS_MATRIX {
  // Maps (x, y) to (a*x + c*y + e, b*x + d*y + f). With 2 0 0 2 10 20 the point (3, 4) goes to
  // (16, 28).
  float a, b, c, d, e, f;
};

inline constexpr int kBitmapFormatGray = 1;
// Four bytes a pixel against one for gray. Rows may be padded, so step between them by
// FPDFBitmap_GetStride, not by width times pixel size.
inline constexpr int kBitmapFormatBgra = 4;
// Render flags are bits to be combined with |, so this and the next give 0x11. Form fields are not
// covered by it: FPDF_FFLDraw paints them in a pass of its own.
inline constexpr int kRenderAnnotations = 0x01;
inline constexpr int kRenderReverseByteOrder = 0x10;
inline constexpr int kFontTrueType = 2;             // FPDFText_LoadFont's font type
inline constexpr int kTextRenderModeInvisible = 3;  // neither filled nor stroked
// FPDFPageObj_GetType's answers for the kinds of page object we look into.
inline constexpr int kPageObjectText = 1;
inline constexpr int kPageObjectPath = 2;
inline constexpr int kPageObjectImage = 3;
// A group of nested page objects, not a fill-in field. Its contents are reached through
// FPDFFormObj_CountObjects and FPDFFormObj_GetObject, as drawn_objects does.
inline constexpr int kPageObjectForm = 5;
inline constexpr int kTextRenderModeClipInvisible = 7;  // adds to the clip, paints nothing
inline constexpr int kFillModeNone = 0;      // FPDFPath_GetDrawMode: the path is not filled
// With two nested squares drawn in the same direction the inner area has winding number 2 and is
// filled; the even-odd rule would leave it as a hole.
inline constexpr int kFillModeNonZero = 2;   // filled by the non-zero winding rule
inline constexpr int kAnnotationSquare = 5;  // FPDFPage_CreateAnnot's subtype of a square

// X(name, return type, parameter list)
#define QM_ENGINE_ENTRY_POINTS(X)                                                                \
  X(FPDF_InitLibraryWithConfig, void, (const FPDF_LIBRARY_CONFIG*))                              \
  X(FPDF_LoadCustomDocument, FPDF_DOCUMENT, (FPDF_FILEACCESS*, const char*))                     \
  X(FPDF_GetLastError, unsigned long, ())                                                        \
  X(FPDF_CloseDocument, void, (FPDF_DOCUMENT))                                                   \
  X(FPDF_GetPageCount, int, (FPDF_DOCUMENT))                                                     \
  X(FPDFDOC_InitFormFillEnvironment, FPDF_FORMHANDLE, (FPDF_DOCUMENT, FPDF_FORMFILLINFO*))       \
  X(FPDFDOC_ExitFormFillEnvironment, void, (FPDF_FORMHANDLE))                                    \
  X(FPDF_GetFormType, int, (FPDF_DOCUMENT))                                                      \
  X(FPDF_LoadPage, FPDF_PAGE, (FPDF_DOCUMENT, int))                                              \
  X(FPDF_ClosePage, void, (FPDF_PAGE))                                                           \
  X(FPDF_GetPageWidthF, float, (FPDF_PAGE))                                                      \
  X(FPDF_GetPageHeightF, float, (FPDF_PAGE))                                                     \
  X(FPDF_PageToDevice, FPDF_BOOL,                                                                \
    (FPDF_PAGE, int, int, int, int, int, double, double, int*, int*))                            \
  X(FPDFText_LoadPage, FPDF_TEXTPAGE, (FPDF_PAGE))                                               \
  X(FPDFText_ClosePage, void, (FPDF_TEXTPAGE))                                                   \
  X(FPDFText_CountChars, int, (FPDF_TEXTPAGE))                                                   \
  X(FPDFText_GetUnicode, unsigned int, (FPDF_TEXTPAGE, int))                                     \
  X(FPDFText_GetLooseCharBox, FPDF_BOOL, (FPDF_TEXTPAGE, int, FS_RECTF*))                        \
  X(FPDFBitmap_CreateEx, FPDF_BITMAP, (int, int, int, void*, int))                               \
  X(FPDFBitmap_FillRect, void, (FPDF_BITMAP, int, int, int, int, FPDF_DWORD))                    \
  X(FPDFBitmap_GetBuffer, void*, (FPDF_BITMAP))                                                  \
  X(FPDFBitmap_GetWidth, int, (FPDF_BITMAP))                                                     \
  X(FPDFBitmap_GetHeight, int, (FPDF_BITMAP))                                                    \
  X(FPDFBitmap_GetStride, int, (FPDF_BITMAP))                                                    \
  X(FPDFBitmap_Destroy, void, (FPDF_BITMAP))                                                     \
  X(FPDF_RenderPageBitmap, void, (FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))         \
  X(FPDF_FFLDraw, void, (FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int)) \
  X(FPDF_CreateNewDocument, FPDF_DOCUMENT, ())                                                   \
  X(FPDFPage_New, FPDF_PAGE, (FPDF_DOCUMENT, int, double, double))                               \
  X(FPDFPage_GenerateContent, FPDF_BOOL, (FPDF_PAGE))                                            \
  X(FPDFPage_InsertObject, void, (FPDF_PAGE, FPDF_PAGEOBJECT))                                   \
  X(FPDFPageObj_Destroy, void, (FPDF_PAGEOBJECT))                                                \
  X(FPDFPageObj_Transform, void,                                                                 \
    (FPDF_PAGEOBJECT, double, double, double, double, double, double))                           \
  X(FPDFPageObj_CreateTextObj, FPDF_PAGEOBJECT, (FPDF_DOCUMENT, FPDF_FONT, float))               \
  X(FPDFText_SetText, FPDF_BOOL, (FPDF_PAGEOBJECT, const unsigned short*))                       \
  X(FPDFText_LoadStandardFont, FPDF_FONT, (FPDF_DOCUMENT, const char*))                          \
  X(FPDFFont_Close, void, (FPDF_FONT))                                                           \
  X(FPDF_SaveAsCopy, FPDF_BOOL, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD))                    \
  X(FPDF_SaveWithVersion, FPDF_BOOL, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD, int))          \
  X(FPDF_ImportPagesByIndex, FPDF_BOOL,                                                          \
    (FPDF_DOCUMENT, FPDF_DOCUMENT, const int*, unsigned long, int))                              \
  X(FPDFPage_Flatten, int, (FPDF_PAGE, int))                                                     \
  X(FPDFPage_GetRotation, int, (FPDF_PAGE))                                                      \
  X(FPDFPage_GetAnnotCount, int, (FPDF_PAGE))                                                    \
  X(FPDFPage_GetAnnot, FPDF_ANNOTATION, (FPDF_PAGE, int))                                        \
  X(FPDFPage_GetAnnotIndex, int, (FPDF_PAGE, FPDF_ANNOTATION))                                   \
  X(FPDFPage_RemoveAnnot, FPDF_BOOL, (FPDF_PAGE, int))                                           \
  X(FPDFPage_CloseAnnot, void, (FPDF_ANNOTATION))                                                \
  X(FPDFPageObj_NewImageObj, FPDF_PAGEOBJECT, (FPDF_DOCUMENT))                                   \
  X(FPDFImageObj_LoadJpegFileInline, FPDF_BOOL,                                                  \
    (FPDF_PAGE*, int, FPDF_PAGEOBJECT, FPDF_FILEACCESS*))                                        \
  X(FPDFPageObj_SetFillColor, FPDF_BOOL,                                                         \
    (FPDF_PAGEOBJECT, unsigned int, unsigned int, unsigned int, unsigned int))                   \
  X(FPDFPageObj_GetRotatedBounds, FPDF_BOOL, (FPDF_PAGEOBJECT, FS_QUADPOINTSF*))                 \
  X(FPDF_DeviceToPage, FPDF_BOOL,                                                                \
    (FPDF_PAGE, int, int, int, int, int, int, int, double*, double*))                            \
  X(FPDFText_LoadFont, FPDF_FONT,                                                                \
    (FPDF_DOCUMENT, const unsigned char*, unsigned int, int, FPDF_BOOL))                         \
  X(FPDFTextObj_SetTextRenderMode, FPDF_BOOL, (FPDF_PAGEOBJECT, int))                            \
  X(FPDFPage_CountObjects, int, (FPDF_PAGE))                                                     \
  X(FPDFPage_GetObject, FPDF_PAGEOBJECT, (FPDF_PAGE, int))                                       \
  X(FPDFPage_RemoveObject, FPDF_BOOL, (FPDF_PAGE, FPDF_PAGEOBJECT))                              \
  X(FPDFPageObj_GetType, int, (FPDF_PAGEOBJECT))                                                 \
  X(FPDFPageObj_GetBounds, FPDF_BOOL, (FPDF_PAGEOBJECT, float*, float*, float*, float*))         \
  X(FPDFPageObj_GetMatrix, FPDF_BOOL, (FPDF_PAGEOBJECT, FS_MATRIX*))                             \
  X(FPDFPageObj_GetFillColor, FPDF_BOOL,                                                         \
    (FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*, unsigned int*))               \
  X(FPDFPageObj_HasTransparency, FPDF_BOOL, (FPDF_PAGEOBJECT))                                   \
  X(FPDFPath_GetDrawMode, FPDF_BOOL, (FPDF_PAGEOBJECT, int*, FPDF_BOOL*))                        \
  X(FPDFPath_SetDrawMode, FPDF_BOOL, (FPDF_PAGEOBJECT, int, FPDF_BOOL))                          \
  X(FPDFPageObj_CreateNewRect, FPDF_PAGEOBJECT, (float, float, float, float))                    \
  X(FPDFFormObj_CountObjects, int, (FPDF_PAGEOBJECT))                                            \
  X(FPDFFormObj_GetObject, FPDF_PAGEOBJECT, (FPDF_PAGEOBJECT, unsigned long))                    \
  X(FPDFPageObj_AddMark, FPDF_PAGEOBJECTMARK, (FPDF_PAGEOBJECT, const char*))                    \
  X(FPDFPageObj_CountMarks, int, (FPDF_PAGEOBJECT))                                              \
  X(FPDFPageObj_GetMark, FPDF_PAGEOBJECTMARK, (FPDF_PAGEOBJECT, unsigned long))                  \
  X(FPDFPageObjMark_GetName, FPDF_BOOL,                                                          \
    (FPDF_PAGEOBJECTMARK, unsigned short*, unsigned long, unsigned long*))                       \
  X(FPDFText_GetCharBox, FPDF_BOOL, (FPDF_TEXTPAGE, int, double*, double*, double*, double*))    \
  X(FPDFText_GetTextObject, FPDF_PAGEOBJECT, (FPDF_TEXTPAGE, int))                               \
  X(FPDFDoc_GetAttachmentCount, int, (FPDF_DOCUMENT))                                            \
  X(FPDFDoc_GetJavaScriptActionCount, int, (FPDF_DOCUMENT))                                      \
  X(FPDFPage_CreateAnnot, FPDF_ANNOTATION, (FPDF_PAGE, int))                                     \
  X(FPDFAnnot_SetRect, FPDF_BOOL, (FPDF_ANNOTATION, const FS_RECTF*))                            \
  X(FPDFAnnot_HasKey, FPDF_BOOL, (FPDF_ANNOTATION, const char*))                                 \
  X(FPDFPageObj_SetIsActive, FPDF_BOOL, (FPDF_PAGEOBJECT, FPDF_BOOL))                            \
  X(FPDFPageObj_GetClipPath, FPDF_CLIPPATH, (FPDF_PAGEOBJECT))                                   \
  X(FPDFClipPath_CountPaths, int, (FPDF_CLIPPATH))                                               \
  X(FPDFClipPath_CountPathSegments, int, (FPDF_CLIPPATH, int))                                   \
  X(FPDFClipPath_GetPathSegment, FPDF_PATHSEGMENT, (FPDF_CLIPPATH, int, int))                    \
  X(FPDFPathSegment_GetPoint, FPDF_BOOL, (FPDF_PATHSEGMENT, float*, float*))                     \
  X(FPDFTextObj_GetFont, FPDF_FONT, (FPDF_PAGEOBJECT))                                           \
  X(FPDFTextObj_GetTextRenderMode, int, (FPDF_PAGEOBJECT))                                       \
  X(FPDFFont_GetIsEmbedded, int, (FPDF_FONT))                                                    \
  X(FPDFFont_GetFontData, FPDF_BOOL, (FPDF_FONT, unsigned char*, unsigned long, unsigned long*)) \
  X(FPDFFormObj_RemoveObject, FPDF_BOOL, (FPDF_PAGEOBJECT, FPDF_PAGEOBJECT))                     \
  X(FPDFPage_Delete, void, (FPDF_DOCUMENT, int))                                                 \
  X(FPDF_MovePages, FPDF_BOOL, (FPDF_DOCUMENT, const int*, unsigned long, int))

// Copying the table copies bare addresses, which are valid only while the library stays loaded;
// BoundLibrary and Pdfium therefore keep the library beside it. A table from a successful
// bind_library has no null member.
struct PdfiumApi {
#define QM_DECLARE_ENTRY_POINT(name, ret, params) ret(*name) params = nullptr;
  // X(FPDF_ClosePage, void, (FPDF_PAGE)) becomes void(*FPDF_ClosePage)(FPDF_PAGE) = nullptr. The
  // parameter list carries its own parentheses, so its commas do not split it into further macro
  // arguments.
  QM_ENGINE_ENTRY_POINTS(QM_DECLARE_ENTRY_POINT)
#undef QM_DECLARE_ENTRY_POINT
};

}  // namespace qm::pdf
