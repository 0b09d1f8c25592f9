# cmake -DVERSION_DOS=1.00 -DDOCS=docs -DPROGRAMS=build-dos/bin -DOUT=DIR -P dos_release_zip.cmake
# Makes DIR/TAGWRIGH.ZIP: the DOS programs, TAGWRITE.DOC in code page 437 with
# CR LF lines, and a FILE_ID.DIZ of at most 10 lines of at most 45 characters.
set(max_diz_lines 10)
set(max_diz_width 45)

set(files ${OUT}/files)
file(REMOVE_RECURSE ${files} ${OUT}/TAGWRIGH.ZIP)
file(MAKE_DIRECTORY ${files})

# Text for DOS: version filled in, code page 437, CR LF.
function(dos_text source target)
  set(TAGWRIGHT_VERSION_DOS ${VERSION_DOS})
  configure_file(${source} ${OUT}/unix.txt @ONLY NEWLINE_STYLE CRLF)
  execute_process(COMMAND iconv -f UTF-8 -t CP437 ${OUT}/unix.txt OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  file(REMOVE ${OUT}/unix.txt)
  if(failed)
    message(FATAL_ERROR "${source} holds characters that code page 437 lacks")
  endif()
endfunction()

dos_text(${DOCS}/TAGWRITE.DOC ${files}/TAGWRITE.DOC)
dos_text(${DOCS}/FILE_ID.DIZ.in ${files}/FILE_ID.DIZ)

file(STRINGS ${files}/FILE_ID.DIZ diz_lines)
list(LENGTH diz_lines count)
if(count GREATER max_diz_lines)
  message(FATAL_ERROR "FILE_ID.DIZ has ${count} lines; a BBS shows at most ${max_diz_lines}")
endif()
foreach(line ${diz_lines})
  string(REGEX REPLACE "\r$" "" line "${line}")
  string(LENGTH "${line}" width)
  if(width GREATER max_diz_width)
    message(FATAL_ERROR "FILE_ID.DIZ line longer than ${max_diz_width} characters: ${line}")
  endif()
endforeach()

file(COPY ${PROGRAMS}/TAGWRITE.EXE ${PROGRAMS}/TWCONFIG.EXE DESTINATION ${files})
# Info-ZIP without Unix extra fields (-X), names flat (-j): as PKZIP would pack them.
execute_process(COMMAND zip -q -X -j -9 ${OUT}/TAGWRIGH.ZIP
                        ${files}/FILE_ID.DIZ ${files}/TAGWRITE.EXE ${files}/TWCONFIG.EXE ${files}/TAGWRITE.DOC
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip could not make ${OUT}/TAGWRIGH.ZIP")
endif()
