// Runs one fuzz target without libFuzzer: every file below the folders given
// (and every file given) is handed to LLVMFuzzerTestOneInput once, cut to the
// longest input the fuzzer would try, as libFuzzer does with its seeds. Built
// with the normal compiler by the test build, so a target that no longer
// builds, or a seed that crashes or trips an assertion, fails the test run.
//
//   <target> --max-len=N <folder or file>...
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> seed_files(const fs::path& where) {
  std::vector<fs::path> files;
  if (fs::is_regular_file(where)) {
    files.push_back(where);
  } else {
    for (const auto& entry : fs::recursive_directory_iterator(where)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t max_len = 0;
  std::vector<fs::path> places;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--max-len=")) {
      max_len = std::stoull(std::string(arg.substr(10)));
    } else {
      places.emplace_back(arg);
    }
  }
  if (places.empty()) {
    std::fprintf(stderr, "usage: %s [--max-len=N] <seed folder or file>...\n", argv[0]);
    return 2;
  }
  std::size_t ran = 0;
  for (const auto& place : places) {
    if (!fs::exists(place)) {
      std::fprintf(stderr, "no such seed folder: %s\n", place.c_str());
      return 1;
    }
    for (const auto& file : seed_files(place)) {
      std::ifstream in(file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "cannot read seed %s\n", file.c_str());
        return 1;
      }
      if (max_len != 0 && bytes.size() > max_len) bytes.resize(max_len);
      const auto start = std::chrono::steady_clock::now();
      std::fprintf(stderr, "seed %s (%zu bytes)\n", file.c_str(), bytes.size());
      const int status = LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      const auto took = std::chrono::steady_clock::now() - start;
      if (status != 0) {
        std::fprintf(stderr, "seed %s: the target answered %d\n", file.c_str(), status);
        return 1;
      }
      if (took > std::chrono::seconds(10)) {
        std::fprintf(stderr, "seed %s took more than 10 s\n", file.c_str());
        return 1;
      }
      ++ran;
    }
  }
  if (ran == 0) {
    std::fprintf(stderr, "no seeds found\n");
    return 1;
  }
  std::printf("%zu seeds ran clean\n", ran);
  return 0;
}
