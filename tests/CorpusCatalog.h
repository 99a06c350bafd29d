// The shared BMP and PNG corpora and their catalogues of what a correct program does with each file; only corpus
// sweeps read them, after SKIP_WITHOUT_CORPUS (tests/Corpus.h).
#pragma once

#include "tests/Corpus.h"

#include <string>
#include <vector>

struct CorpusFile {
    std::string Path;     // absolute
    std::string Relative; // as the catalogue names it
    std::string Expect;   // open, refuse-depth, refuse-bad or either
    std::string Width, Height;
    std::string RgbMd5; // WIDTHxHEIGHT:md5 of the R, G, B bytes from the top row, where known
};

std::vector<CorpusFile> ReadCorpusCatalog();

struct PngCorpusFile {
    std::string Path;     // absolute
    std::string Relative; // as the catalogue names it
    std::string Expect;   // open, convert or either
    std::string Header;   // "WxH depth=D colour=C interlace=I"
    std::string RgbMd5;   // md5 of the R, G, B bytes from the top row; empty where decoders differ
};

std::vector<PngCorpusFile> ReadPngCorpusCatalog();
