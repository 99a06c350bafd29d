#include "tests/CorpusCatalog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Rows of tab-separated fields after the line of column names, each padded to the given number of fields.
std::vector<std::vector<std::string>> readTable(const std::filesystem::path& file, std::size_t columns) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        fields.resize(columns);
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace

std::vector<CorpusFile> ReadCorpusCatalog() {
    const std::filesystem::path corpus = CorpusPath("bmp");
    std::vector<CorpusFile> files;
    for (const auto& fields : readTable(corpus / "catalog.tsv", 14))
        files.push_back({(corpus / fields[0]).string(), fields[0], fields[9], fields[4], fields[5], fields[13]});
    return files;
}

std::vector<PngCorpusFile> ReadPngCorpusCatalog() {
    const std::filesystem::path corpus = CorpusPath("png");
    std::vector<PngCorpusFile> files;
    for (const auto& fields : readTable(corpus / "catalog.tsv", 5))
        files.push_back({(corpus / fields[0]).string(), fields[0], fields[1], fields[2], fields[4]});
    return files;
}
