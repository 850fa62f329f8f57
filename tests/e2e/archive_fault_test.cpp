// Damaged archives through the real program: the file that holds the data cut short (with its
// trailer gone, or its data cut and the trailer kept) and single bits flipped in the trailer
// and the data. Each run extracts exactly the archive's tree or shows a clear message, and
// leaves every folder as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/archive_trailer.h"
#include "tests/e2e/fault_run.h"

namespace {

enum class Damage {
    Cut,                // the file ends at `at`: the trailer is lost with the rest
    CutKeepingTrailer,  // the data ends at `at`, the original trailer follows
    FlipBit,            // bit `bit` of the byte at `at`
};

// Which file is damaged: the one that holds the data (a decoder's data file), or the
// executable the user runs.
enum class Target { DataFile, Executable };

struct ArchiveFault {
    const char* name;
    Layout layout;
    Damage damage;
    std::size_t (*at)(const DataRegion& region);
    int bit;
    Expected expected;
    Target target = Target::DataFile;
};

void PrintTo(const ArchiveFault& fault, std::ostream* out) { *out << fault.name; }

// --- where the faults go ---

std::size_t FirstBlock(const DataRegion& r) { return r.dataOffset; }
std::size_t MiddleBlock(const DataRegion& r) { return r.dataOffset + r.blocks() / 2 * BlockSize; }
std::size_t InsideMiddleBlock(const DataRegion& r) { return MiddleBlock(r) + 200; }
std::size_t LastBlock(const DataRegion& r) { return r.dataEnd - BlockSize; }
std::size_t BeforeTrailer(const DataRegion& r) { return r.dataEnd; }
std::size_t InsideTrailer(const DataRegion& r) { return r.dataEnd + 20; }
std::size_t OneByteShort(const DataRegion& r) { return r.size - 1; }
std::size_t Nothing(const DataRegion&) { return 0; }

std::size_t Field(const DataRegion& r, unsigned offset) { return r.dataEnd + offset; }
std::size_t Magic(const DataRegion& r) { return Field(r, TrailerMagicOffset); }
std::size_t DataOffsetTopByte(const DataRegion& r) { return Field(r, TrailerDataOffsetOffset + 3); }

int HighestSetBit(uint64_t value) {
    int top = 63;
    while (top > 0 && (value >> top) == 0) --top;
    return top;
}
// The byte of the length's highest set bit; flipped with TopBitOfLength the data ends early.
constexpr int TopBitOfLength = -1;
std::size_t DataLengthTopByte(const DataRegion& r) {
    return Field(r,
                 TrailerDataLengthOffset + static_cast<unsigned>(HighestSetBit(r.dataLength) / 8));
}
std::size_t DataLengthLastByte(const DataRegion& r) {
    return Field(r, TrailerDataLengthOffset + 7);
}
std::size_t Reserved(const DataRegion& r) { return Field(r, TrailerReservedOffset); }
std::size_t Salt(const DataRegion& r) { return Field(r, TrailerSaltOffset + 5); }
std::size_t IterationCount(const DataRegion& r) { return Field(r, TrailerIterationCountOffset); }
std::size_t CheckValue(const DataRegion& r) { return Field(r, TrailerCheckValueOffset + 7); }

std::size_t StreamAt(const DataRegion& r, double fraction) {
    return r.dataOffset + static_cast<std::size_t>(static_cast<double>(r.dataLength) * fraction);
}
std::size_t StreamQuarter(const DataRegion& r) { return StreamAt(r, 0.25); }
std::size_t StreamHalf(const DataRegion& r) { return StreamAt(r, 0.5); }
std::size_t StreamThreeQuarters(const DataRegion& r) { return StreamAt(r, 0.75); }
std::size_t LastStreamByte(const DataRegion& r) {
    return r.dataOffset + static_cast<std::size_t>(r.dataLength) - 1;
}
// Past the stream's end in the last block, in its second half: bytes that are never handed out.
std::size_t Padding(const DataRegion& r) {
    const std::size_t streamEnd = r.dataOffset + static_cast<std::size_t>(r.dataLength);
    return std::min(std::max(streamEnd, LastBlock(r) + BlockSize / 2) + 8, r.dataEnd - 1);
}

std::vector<uint8_t> Damaged(std::vector<uint8_t> file, const ArchiveFault& fault) {
    const DataRegion region = RegionOf(file);
    const std::size_t at = fault.at(region);
    const bool inside = fault.damage == Damage::FlipBit ? at < file.size() : at <= file.size();
    EXPECT_TRUE(inside) << fault.name << " at " << at << " of " << file.size();
    if (!inside) return file;
    const auto cut = file.begin() + static_cast<std::ptrdiff_t>(at);
    switch (fault.damage) {
        case Damage::Cut:
            file.erase(cut, file.end());
            break;
        case Damage::CutKeepingTrailer: {
            const std::vector<uint8_t> trailer(file.end() - TrailerSize, file.end());
            file.erase(cut, file.end());
            file.insert(file.end(), trailer.begin(), trailer.end());
            break;
        }
        case Damage::FlipBit: {
            const int bit =
                fault.bit == TopBitOfLength ? HighestSetBit(region.dataLength) % 8 : fault.bit;
            file[at] = static_cast<uint8_t>(file[at] ^ (1u << bit));
            break;
        }
    }
    return file;
}

class ArchiveFaultThroughTheProgram : public FaultRunTest,
                                      public testing::WithParamInterface<ArchiveFault> {};

TEST_P(ArchiveFaultThroughTheProgram, ExtractsTheTreeOrShowsAMessageAndChangesNothing) {
    const ArchiveFault& fault = GetParam();
    const ArchiveFiles archive = PlaceArchive(fault.layout);
    ASSERT_FALSE(HasFailure());
    const std::string& target =
        fault.target == Target::Executable ? archive.executable : DataFileOf(archive);
    WriteBytes(target, Damaged(ReadFileBytes(target), fault));
    RunAndCheck(archive, At("out"), fault.expected);
}

const Expected NotValid{Ending::Message, NotValidCaption, NotValidText};
const Expected DecodingError{Ending::Message, "<data>", DecodingErrorText};
// Data that decrypts to noise once the stream has begun: inflate may turn some of it into
// records before it fails, and then the writer may stop first, captioned with such a record's
// name, or because the name runs over its field.
const Expected NoiseAfterGoodData{Ending::Message, "", DecodingErrorText, OverLengthText};
const Expected Refused{Ending::WrongPassphrase, "", ""};
const Expected Extracted{Ending::Extracted, "", ""};
const Expected MaybeHarmless{Ending::ExtractedOrMessage, "", ""};

std::vector<ArchiveFault> Truncations() {
    std::vector<ArchiveFault> faults;
    for (const Layout layout : {Layout::SelfContained, Layout::Decoder}) {
        const bool decoder = layout == Layout::Decoder;
        const auto add = [&](const char* name, Damage damage, std::size_t (*at)(const DataRegion&),
                             const Expected& expected) {
            faults.push_back({name, layout, damage, at, 0, expected});
        };
        // Without its trailer the file is no archive.
        add(decoder ? "DecoderCutAtFirstBlock" : "CutAtFirstBlock", Damage::Cut, FirstBlock,
            NotValid);
        add(decoder ? "DecoderCutAtMiddleBlock" : "CutAtMiddleBlock", Damage::Cut, MiddleBlock,
            NotValid);
        add(decoder ? "DecoderCutAtLastBlock" : "CutAtLastBlock", Damage::Cut, LastBlock, NotValid);
        add(decoder ? "DecoderCutBeforeTrailer" : "CutBeforeTrailer", Damage::Cut, BeforeTrailer,
            NotValid);
        add(decoder ? "DecoderCutInsideTrailer" : "CutInsideTrailer", Damage::Cut, InsideTrailer,
            NotValid);
        add(decoder ? "DecoderOneByteShort" : "OneByteShort", Damage::Cut, OneByteShort, NotValid);
        // A self-contained archive cut to nothing is no program either: only a data file can.
        if (decoder) add("DecoderDataFileEmpty", Damage::Cut, Nothing, NotValid);
        // With the trailer kept the archive opens, and its data ends early.
        add(decoder ? "DecoderNoDataLeft" : "NoDataLeft", Damage::CutKeepingTrailer, FirstBlock,
            DecodingError);
        add(decoder ? "DecoderDataCutAtMiddleBlock" : "DataCutAtMiddleBlock",
            Damage::CutKeepingTrailer, MiddleBlock, NoiseAfterGoodData);
        add(decoder ? "DecoderDataCutInsideMiddleBlock" : "DataCutInsideMiddleBlock",
            Damage::CutKeepingTrailer, InsideMiddleBlock, NoiseAfterGoodData);
        add(decoder ? "DecoderLastBlockMissing" : "LastBlockMissing", Damage::CutKeepingTrailer,
            LastBlock, NoiseAfterGoodData);
    }
    return faults;
}

std::vector<ArchiveFault> BitFlips() {
    const Layout self = Layout::SelfContained;
    const Damage flip = Damage::FlipBit;
    return {
        // One in each field of the trailer.
        {"FlipInMagic", self, flip, Magic, 0, NotValid},
        // Far beyond the end of the file, where nothing can be read.
        {"FlipInDataOffset", self, flip, DataOffsetTopByte, 7, DecodingError},
        {"FlipInDataLengthShortensIt", self, flip, DataLengthTopByte, TopBitOfLength,
         DecodingError},
        // Longer than the file: the stream's own end still ends the run.
        {"FlipInDataLengthTopBit", self, flip, DataLengthLastByte, 7, Extracted},
        {"FlipInReserved", self, flip, Reserved, 0, Extracted},
        {"FlipInSalt", self, flip, Salt, 3, Refused},
        {"FlipInIterationCount", self, flip, IterationCount, 0, Refused},
        {"FlipInCheckValue", self, flip, CheckValue, 6, Refused},
        // The decoder's data file has its own trailer; the decoder's says where that file is.
        {"DecoderFlipInDataFileMagic", Layout::Decoder, flip, Magic, 1, NotValid},
        {"DecoderFlipInDataFileCheckValue", Layout::Decoder, flip, CheckValue, 0, Refused},
        {"DecoderFlipInItsOwnMagic", Layout::Decoder, flip, Magic, 2, NotValid, Target::Executable},
        // A sample of the data: its first byte (the stream's header), three inside, the
        // stream's last byte (its check value: the damage shows only at the very end), and
        // padding after the stream.
        {"FlipInFirstDataByte", self, flip, FirstBlock, 0, DecodingError},
        {"FlipAtAQuarterOfTheData", self, flip, StreamQuarter, 3, NoiseAfterGoodData},
        {"FlipAtHalfTheData", self, flip, StreamHalf, 5, NoiseAfterGoodData},
        {"FlipAtThreeQuartersOfTheData", self, flip, StreamThreeQuarters, 7, NoiseAfterGoodData},
        {"FlipInLastStreamByte", self, flip, LastStreamByte, 4, DecodingError},
        {"FlipInPadding", self, flip, Padding, 1, MaybeHarmless},
    };
}

std::string CaseName(const testing::TestParamInfo<ArchiveFault>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Truncation, ArchiveFaultThroughTheProgram,
                         testing::ValuesIn(Truncations()), CaseName);
INSTANTIATE_TEST_SUITE_P(BitFlip, ArchiveFaultThroughTheProgram, testing::ValuesIn(BitFlips()),
                         CaseName);

}  // namespace
