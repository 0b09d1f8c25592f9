# TAGWRITE end to end: the real program run twice per file over a small file area,
# as the file manager runs it, with test archivers and a test editor.
tagwright_unit_tests(e2e_tests e2e tw_shared tw_host_console_stream LABELS e2e TIMEOUT 120)
