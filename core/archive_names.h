#pragma once

// The names of an archive's files. A self-contained archive may have any name. A decoder is
// "NAME.decoder.qra.exe", its data file beside it "NAME.qra.exe": the decoder finds its data by
// the first ".decoder.qra.exe" of its path (in any case) made ".qra.exe". The program, the
// writer and qra take the suffixes from here.

constexpr char DecoderSuffix[] = ".decoder.qra.exe";
constexpr char DataFileSuffix[] = ".qra.exe";
