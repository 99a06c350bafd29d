#include "tests/CorpusCatalog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::vector<CorpusFile> ReadCorpusCatalog() {
    const std::filesystem::path corpus = PIXTARN_TESTDATA_BMP;
    std::ifstream in(corpus / "catalog.tsv");
    std::vector<CorpusFile> files;
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        fields.resize(14);
        files.push_back({(corpus / fields[0]).string(), fields[0], fields[9], fields[4], fields[5], fields[13]});
    }
    return files;
}
