// Node's TextDecoder as an independent decoder for the agreement tests: each input decoded alone
// by a fresh call of decode(), errors as U+FFFD, the text given back as UTF-8. When node is
// missing, or lacks the decoder (a build without full ICU), it says why instead.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace xel::testing {

// Either texts holds one entry per input in the same order, or whyNot is filled and texts stays
// empty.
struct NodeDecoding {
    std::vector<std::vector<std::uint8_t>> texts;  // one for each input, as UTF-8
    std::string whyNot;                            // empty when node decoded them
};

// Packs all inputs into one file, each after a 4-byte length, so that a single node process
// decodes the lot, then unpacks the answer, framed the same way. label goes into a shell command
// as it stands, so it must be one plain word.
inline NodeDecoding decodeWithNode(const char* label, const std::vector<std::vector<std::uint8_t>>& inputs) {
    NodeDecoding result;
    if (std::system("command -v node >/dev/null 2>&1") != 0) {
        result.whyNot = "node is not installed (apt-get install nodejs)";
        return result;
    }
    ScratchDirectory scratch;
    {
        // The inner block closes both streams at its end, which flushes the script and the input
        // before node reads them.
        std::ofstream script(scratch / "decode.js");
        // Without the stream option decode() carries no state from one call to the next, so one
        // decoder serves every input. With default options it drops a leading byte order mark in
        // the Unicode encodings.
        script << "const fs = require('fs');\n"
                  "const [label, inPath, outPath] = process.argv.slice(2);\n"
                  "const input = fs.readFileSync(inPath);\n"
                  "const decoder = new TextDecoder(label);\n"
                  "const parts = [];\n"
                  "for (let at = 0; at < input.length;) {\n"
                  "  const length = input.readUInt32LE(at); at += 4;\n"
                  "  const text = Buffer.from(decoder.decode(input.subarray(at, at + length)), 'utf8'); at += length;\n"
                  "  const size = Buffer.alloc(4); size.writeUInt32LE(text.length);\n"
                  "  parts.push(size, text);\n"
                  "}\n"
                  "fs.writeFileSync(outPath, Buffer.concat(parts));\n";
        std::ofstream in(scratch / "in.bin", std::ios::binary);
        for (const auto& bytes : inputs) {
            const auto size = static_cast<std::uint32_t>(bytes.size());
            // Lowest byte first, to match readUInt32LE in the script: a size of 300 (0x12C) is
            // written as 2C 01 00 00.
            const char length[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
            in.write(length, 4);
            in.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    const std::string command = "node " + (scratch / "decode.js").string() + " " + label + " " +
                                (scratch / "in.bin").string() + " " + (scratch / "out.bin").string() +
                                " >/dev/null 2>&1";
    // The constructor throws on a label it does not support, and an uncaught exception makes node
    // exit with a nonzero code.
    if (std::system(command.c_str()) != 0) {
        result.whyNot = std::string("node has no TextDecoder('") + label + "') (a build without full ICU?)";
        return result;
    }
    std::ifstream out(scratch / "out.bin", std::ios::binary);
    const std::vector<std::uint8_t> all{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
    // An empty text is still framed with length 0 and adds an empty entry, so the positions keep
    // matching the inputs.
    for (std::size_t at = 0; at + 4 <= all.size();) {
        // Widened before the shift, since a byte promoted to int could reach the sign bit at <<
        // 24. 2C 01 00 00 gives 44 | 256 = 300.
        const std::uint32_t size = std::uint32_t{all[at]} | std::uint32_t{all[at + 1]} << 8 |
                                   std::uint32_t{all[at + 2]} << 16 | std::uint32_t{all[at + 3]} << 24;
        at += 4;
        result.texts.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                  all.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return result;
}

}  // namespace xel::testing
