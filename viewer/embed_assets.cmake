# Writes OUTPUT, a C++ source that holds the files of the page of `vexcld view` as byte
# arrays: ASSETS is a list of NAME=FILE; a FILE that does not exist gives an empty asset.
# Run with cmake -P at build time; the entries of ASSETS are separated by |.
string(REPLACE "|" ";" ASSETS "${ASSETS}")
set(source "// Made by viewer/embed_assets.cmake from the page's sources: do not edit.\n")
string(APPEND source "#include \"viewer_assets.h\"\n\nnamespace vexcld::viewer {\n\nnamespace {\n\n")
set(getters "")
foreach(asset IN LISTS ASSETS)
  string(REGEX MATCH "^([A-Za-z]+)=(.*)$" ignored "${asset}")
  set(name ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  set(bytes "")
  set(size 0)
  if(EXISTS "${file}")
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  endif()
  string(APPEND source "const unsigned char k${name}[] = {\n${bytes}0x00};\n\n")
  string(APPEND getters
    "std::string_view Get${name}() {\n"
    "  return {reinterpret_cast<const char*>(k${name}), ${size}};\n}\n\n")
endforeach()
string(APPEND source "}  // namespace\n\n${getters}}  // namespace vexcld::viewer\n")
file(WRITE "${OUTPUT}.new" "${source}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
