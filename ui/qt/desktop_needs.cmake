# Lists, for the linker of each program, the symbols of ours the desktop module
# leaves undefined (-u SYMBOL per line): the program then links and exports
# them even where it uses none of them itself (Brevilo and Ostrelle show no
# workbook, the module's workbook view still needs the sheet engine's pieces).
# Run with -DNM=... -DMODULE=... -DOUT=...; the list is rewritten only when it
# changes, so the programs relink only then.
execute_process(COMMAND ${NM} -D --undefined-only -P ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} cannot list the symbols of ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(needs "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" symbol "${line}")
  if(symbol MATCHES "7peltrix")
    string(APPEND needs "-u ${symbol}\n")
  endif()
endforeach()
file(WRITE ${OUT}.new "${needs}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
