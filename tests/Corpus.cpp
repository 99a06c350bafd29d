#include "tests/Corpus.h"

#include <cstdlib>
#include <string_view>

std::filesystem::path CorpusPath(const std::string& part) {
    const char* named = std::getenv("PIXTARN_CORPUS");
    const std::filesystem::path root =
        named != nullptr && *named != '\0'
            ? std::filesystem::path(named)
            : std::filesystem::path(PIXTARN_SOURCE_DIR).parent_path() / "shared" / "testdata";
    return root / part;
}

std::string CorpusMissingReason(const std::string& part) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != nullptr && std::string(test->test_suite_name()).find("Corpus") == std::string::npos &&
        std::string(test->name()).find("Corpus") == std::string::npos)
        ADD_FAILURE() << "a test that reads the corpus carries \"Corpus\" in its name, so that ctest labels it corpus";
    const std::filesystem::path folder = CorpusPath(part);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return {};
    return "corpus sweep: " + folder.string() +
           " is missing (PIXTARN_CORPUS names the folder holding bmp/, png/ and photos/)";
}

bool CorpusRequired() {
    const char* required = std::getenv("PIXTARN_REQUIRE_CORPUS");
    return required != nullptr && std::string_view(required) == "1";
}
