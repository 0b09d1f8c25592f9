// The archiver adapter's own SQZ (Squeeze It) reader on a hostile archive.

#include "tests/fuzz/member_reader_fuzz.h"
#include "tools/adapters/sqz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_member_reader(data, size, adapters::read_sqz_member);
}
