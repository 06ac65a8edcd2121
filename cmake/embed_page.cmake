# Compiles the built page in PAGE_DIR into a GResource C source at OUTPUT,
# every file under the prefix /com/quillmarch/app/page.
file(GLOB_RECURSE files RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/quillmarch/app/page\">\n")
foreach(file IN LISTS files)
  string(APPEND xml "    <file>${file}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${OUTPUT}.xml" "${xml}")
execute_process(
  COMMAND "${COMPILER}" --sourcedir "${PAGE_DIR}" --generate-source --target "${OUTPUT}" "${OUTPUT}.xml"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "glib-compile-resources failed for the page")
endif()
