// The archiver adapter's own HYP (Hyper) reader on a hostile archive.

#include "tests/fuzz/member_reader_fuzz.h"
#include "tools/adapters/hyp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_member_reader(data, size, adapters::read_hyp_member);
}
