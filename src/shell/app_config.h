#pragma once

// The window's fixed configuration.
namespace qm::shell {

inline constexpr const char* kApplicationId = "com.quillmarch.app";
inline constexpr const char* kProgramName = "quillmarch";
inline constexpr const char* kWindowTitle = "Quillmarch";
inline constexpr int kInitialWidth = 1280;
inline constexpr int kInitialHeight = 820;
inline constexpr int kMinimumWidth = 800;
inline constexpr int kMinimumHeight = 600;

// The page is served from its own scheme; its calls go to the ipc scheme.
inline constexpr const char* kPageScheme = "quillmarch";
inline constexpr const char* kPageOrigin = "quillmarch://localhost";
inline constexpr const char* kPageAddress = "quillmarch://localhost/index.html";
inline constexpr const char* kIpcScheme = "ipc";
inline constexpr const char* kIpcOrigin = "ipc://localhost";

inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
    "connect-src ipc: ipc://localhost";

// Where the built page lives inside the executable's resources.
inline constexpr const char* kPageResourceRoot = "/com/quillmarch/app/page";

}  // namespace qm::shell
