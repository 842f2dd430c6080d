# Writes the canvas tests' own Korean message source: the English texts with
# the caption word (100076) in Korean.
#   cmake -DENGLISH=<ENU.txt> -DOUT=<KOR.txt> -P korean_texts.cmake
file(READ "${ENGLISH}" texts)
string(REGEX REPLACE "(^|\n)100076\t[^\n]*" "\\1100076\t영어" texts "${texts}")
file(WRITE "${OUT}" "${texts}")
