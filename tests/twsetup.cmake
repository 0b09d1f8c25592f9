# twsetup run as a sysop's script runs it: what it refuses, what it never writes,
# and what two runs at once, a killed run and a file-size limit leave behind.
tagwright_unit_tests(twsetup_tests twsetup tw_shared NEEDS twsetup TIMEOUT 300)
