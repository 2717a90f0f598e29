# The page files inside the desktop program: each file of ui/dist compressed
# with Brotli at build time and written into a C++ source as string literals.
#
# Included from a CMakeLists.txt it defines sorvanelle_embed_page(); the build
# then runs this same file as a script (cmake -P) to write the source.

# Request path, then the file under ui/dist. The program's context serves
# exactly these paths (app/app_context.cpp); the test compares the two lists.
set(SORVANELLE_PAGE_FILES
  "/index.html" "index.html"
  "/assets/index-B55g3gyK.js" "assets/index-B55g3gyK.js"
  "/assets/index-CXOKjKt7.css" "assets/index-CXOKjKt7.css")

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # sorvanelle_embed_page(OUTPUT <generated .cpp> DIST <folder of the built page>)
  function(sorvanelle_embed_page)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;DIST" "")
    set(inputs "")
    set(pairs ${SORVANELLE_PAGE_FILES})
    while(pairs)
      list(POP_FRONT pairs request file)
      if(NOT EXISTS "${arg_DIST}/${file}")
        message(FATAL_ERROR
          "The built page is missing: ${arg_DIST}/${file} does not exist.\n"
          "Run scripts/build-page.sh first (it runs npm ci and npm run build in ui/).")
      endif()
      list(APPEND inputs "${arg_DIST}/${file}")
    endwhile()
    find_program(SORVANELLE_BROTLI_PROGRAM brotli REQUIRED)
    add_custom_command(
      OUTPUT "${arg_OUTPUT}"
      COMMAND "${CMAKE_COMMAND}" "-DBROTLI=${SORVANELLE_BROTLI_PROGRAM}" "-DDIST=${arg_DIST}"
              "-DOUTPUT=${arg_OUTPUT}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      DEPENDS ${inputs} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      COMMENT "Compressing the page files with Brotli"
      VERBATIM)
  endfunction()
  return()
endif()

# Script mode: BROTLI, DIST and OUTPUT are given with -D.
get_filename_component(work "${OUTPUT}" DIRECTORY)
set(work "${work}/embedded_page_work")
file(MAKE_DIRECTORY "${work}")

set(literals "")
set(table "")
set(index 0)
set(pairs ${SORVANELLE_PAGE_FILES})
while(pairs)
  list(POP_FRONT pairs request file)
  if(NOT EXISTS "${DIST}/${file}")
    message(FATAL_ERROR "${DIST}/${file} does not exist: run scripts/build-page.sh")
  endif()
  set(compressed "${work}/${index}.br")
  execute_process(COMMAND "${BROTLI}" -q 11 -c "${DIST}/${file}"
                  OUTPUT_FILE "${compressed}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${DIST}/${file}: ${status}")
  endif()
  file(SIZE "${compressed}" size)
  file(READ "${compressed}" hex HEX)
  # Every byte as \xNN: the next character is always a backslash or a quote,
  # so no escape runs into the one after it. 32 bytes a line.
  string(LENGTH "${hex}" hex_length)
  set(lines "")
  set(offset 0)
  while(offset LESS hex_length)
    string(SUBSTRING "${hex}" ${offset} 64 chunk)
    string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
    string(APPEND lines "    \"${chunk}\"\n")
    math(EXPR offset "${offset} + 64")
  endwhile()
  string(APPEND literals
    "// ${file}\n"
    "constexpr char kFile${index}[] =\n${lines}    \"\";\n"
    "static_assert(sizeof(kFile${index}) == ${size} + 1);\n\n")
  string(APPEND table
    "    {\"${request}\", std::string_view(kFile${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endwhile()

string(CONCAT source "// Written by cmake/EmbedPage.cmake from ui/dist; do not edit.\n\n"
  "#include \"page/embedded_page.h\"\n\n"
  "namespace sorvanelle::page {\n"
  "namespace {\n\n"
  "${literals}"
  "constexpr EmbeddedPageBytes kFiles[] = {\n${table}};\n\n"
  "}  // namespace\n\n"
  "std::span<const EmbeddedPageBytes> embedded_page_bytes() { return kFiles; }\n\n"
  "}  // namespace sorvanelle::page\n")
# Written only when it changes, so a rebuilt but equal page recompiles nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${source}" @ONLY)
