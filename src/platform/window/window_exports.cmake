# What the window's module takes from the program: the module's undefined
# symbols of the program's own namespace (those of the C and C++ libraries
# carry a version, the sanitizers' are not the program's). Written as linker
# options for the program: --dynamic-list exports exactly these, and
# --require-defined makes the link fail when the program lacks one (and pulls
# it from the static libraries when nothing else in the program uses it).
#
#   cmake -DNM=nm -DMODULE=zwerpel-window.so -DOUTPUT=window_exports.rsp -P window_exports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${MODULE}")
endif()
string(REGEX MATCHALL "U [A-Za-z0-9_.$]+[\n@]" lines "${undefined}")
set(symbols "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^U ([^\n@]+)[\n@]$" "\\1" symbol "${line}")
  if(line MATCHES "\n$" AND symbol MATCHES "^_Z.*7zwerpel")
    list(APPEND symbols ${symbol})
  endif()
endforeach()
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
if(NOT symbols)
  message(FATAL_ERROR "${MODULE} takes nothing from the program: is it the window's module?")
endif()
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(list_file ${folder}/window_exports.list)
list(JOIN symbols ";\n  " body)
file(WRITE ${list_file}.new "{\n  ${body};\n};\n")
# The folder's path is written quoted, as the compiler reads a response file
# (a space or quote in it stays part of the path), and handed on by -Xlinker,
# which does not split it at a comma as -Wl, would.
string(REGEX REPLACE "([\\\"])" "\\\\\\1" quoted_list_file "${list_file}")
set(options "-Xlinker \"--dynamic-list=${quoted_list_file}\"\n")
foreach(symbol IN LISTS symbols)
  string(APPEND options "-Wl,--require-defined=${symbol}\n")
endforeach()
file(WRITE ${OUTPUT}.new "${options}")
# Unchanged lists keep their times, so the program is linked again only when
# the module takes something new.
file(COPY_FILE ${list_file}.new ${list_file} ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${list_file}.new ${OUTPUT}.new)
