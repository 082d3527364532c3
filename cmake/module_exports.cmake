# Writes the dynamic list of the symbols an executable exports for a module it opens: every
# symbol the module takes from outside (undefined in it) and every one it defines with vague
# linkage (weak, or unique: inline functions, template statics, type information), which the
# executable's copy must win so that both use one. The executable exports nothing else.
#
#   cmake -DNM=nm -DMODULE=path/to/module.so -DOUTPUT=exports.list -P module_exports.cmake
execute_process(COMMAND ${NM} --dynamic ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} cannot read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(text "{\n")
foreach(line IN LISTS lines)
  # "                 U name", "0000000000001234 W name" (u, V and v are the other vague kinds)
  # Versioned names (name@GLIBC_2.2.5) are the system libraries', never the executable's own.
  if(line MATCHES "^[0-9a-f ]+ ([UWVvu]) ([^ @]+)$")
    string(APPEND text "  ${CMAKE_MATCH_2};\n")
  endif()
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
