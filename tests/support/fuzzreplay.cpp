// The main of a fuzz target built without libFuzzer: each file named on the command line is read
// whole and given to the target's LLVMFuzzerTestOneInput once, in order (LLVMFuzzerInitialize
// first, where the target has one), as libFuzzer does with files. A crash or a sanitizer's report
// ends the run as it would end the fuzzer's. Fails when a file cannot be read, or when none was
// given: a replay that played nothing proves nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int played = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "fuzzreplay: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        std::printf("fuzzreplay: %s (%zu bytes)\n", argv[i], bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++played;
    }
    std::printf("fuzzreplay: %d inputs played\n", played);
    if (played == 0) {
        std::fprintf(stderr, "fuzzreplay: no input given\n");
        return 1;
    }
    return 0;
}
