# cmake -DIN="a|b|c" -DOUT=joined -P Concat.cmake: the files joined in the order given, each after a
# line that names it.
string(REPLACE "|" ";" files "${IN}")
file(WRITE "${OUT}.tmp" "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  file(READ "${f}" body)
  file(APPEND "${OUT}.tmp" "-- ${name}\n${body}\n")
endforeach()
file(RENAME "${OUT}.tmp" "${OUT}")
