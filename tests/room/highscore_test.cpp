// tests/room/highscore_test.cpp: the highscore table's ranking, "hiscore.dat" byte for byte, its
// round trip, damaged files and a failing write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "room/highscore.h"
#include "tests/library/temp_root.h"

namespace {

// "name:score" per place, joined with blanks.
std::string Table() {
    std::string out;
    for (int32_t place = 1; place <= kHighscorePlaces; ++place) {
        if (place > 1) out += ' ';
        out += std::string(Highscore_GetName(place)) + ":" + std::to_string(Highscore_GetScore(place));
    }
    return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Highscores : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        HighscoreTable = HighscoreTableData{};
        Highscore_CreateTexts();
        Highscore_Reset();
    }
    void TearDown() override {
        HighscoreTable = HighscoreTableData{};
        TempRoot::TearDown();
    }
    std::string File() const { return Save() + "hiscore.dat"; }
};

constexpr const char* kNobodies7 = "<nobody>:0 <nobody>:0 <nobody>:0 <nobody>:0 <nobody>:0 <nobody>:0 <nobody>:0";

TEST_F(Highscores, EqualScoresGoAfterTheirEqualsAndTheLastPlaceDrops) {
    Highscore_Add("a", 50);
    Highscore_Add("b", 70);
    Highscore_Add("c", 50);
    EXPECT_EQ(Table(), std::string("b:70 a:50 c:50 ") + kNobodies7);
    EXPECT_TRUE(HighscoreTable.changed);

    for (int i = 0; i < 7; ++i) Highscore_Add("d", 10);
    HighscoreTable.changed = false;
    Highscore_Add("zero", 0);  // no stored score is less
    EXPECT_FALSE(HighscoreTable.changed);
    Highscore_Add("e", 60);  // an eleventh better score
    EXPECT_EQ(Table(), "b:70 e:60 a:50 c:50 d:10 d:10 d:10 d:10 d:10 d:10");

    EXPECT_FALSE(Highscore_Set(0, "x", 1));
    EXPECT_FALSE(Highscore_Set(11, "x", 1));
    EXPECT_EQ(Highscore_GetScore(11), 0);
    EXPECT_STREQ(Highscore_GetName(0), "");
}

TEST_F(Highscores, FileLayoutAndRoundTrip) {
    ASSERT_TRUE(Highscore_Save(File().c_str()));
    std::vector<uint8_t> bytes = ReadBytes(File());
    ASSERT_EQ(bytes.size(), 168u);  // 8 + 10 × (4 + 8 + 4): "<nobody>" needs no padding
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    EXPECT_EQ(bytes[4], 168);

    Highscore_Add("abcde", 9);
    ASSERT_TRUE(Highscore_Save(File().c_str()));
    bytes = ReadBytes(File());
    const std::vector<uint8_t> first(bytes.begin() + 8, bytes.begin() + 24);
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 9, 0, 0, 0};
    EXPECT_EQ(first, expected);

    const std::string saved = Table();
    Highscore_Reset();
    HighscoreTable.changed = true;
    Highscore_Load(File().c_str());
    EXPECT_EQ(Table(), saved);
    EXPECT_FALSE(HighscoreTable.changed);
}

TEST_F(Highscores, DamagedFilesAreReadOnlyAsFarAsTheyAreValid) {
    Highscore_Add("first", 30);  // entry 1 at bytes 8 .. 23, entry 2 from byte 24
    Highscore_Add("second", 20);
    ASSERT_TRUE(Highscore_Save(File().c_str()));
    const std::vector<uint8_t> good = ReadBytes(File());

    std::vector<uint8_t> magic = good, longer = good, bigName = good, cut(good.begin(), good.begin() + 30);
    magic[0] = 'X';
    longer[4] = 0xFF;                 // claims more bytes than there are
    bigName[24] = 1, bigName[25] = 1;  // the second name's length becomes 257
    cut[4] = 30;                       // a whole file that ends inside the second entry
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        const char* firstTwo;  // the first two places after the load
    } kCases[] = {
        {"magic", magic, "one:1 two:2"},
        {"length", longer, "one:1 two:2"},
        {"name over 256 bytes", bigName, "first:30 two:2"},
        {"cut in the second entry", cut, "first:30 two:2"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::ofstream(File(), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        Highscore_Set(1, "one", 1);
        Highscore_Set(2, "two", 2);
        Highscore_Load(File().c_str());
        EXPECT_EQ(Table().substr(0, std::string(c.firstTwo).size()), c.firstTwo);
    }
}

TEST_F(Highscores, AFailedWriteKeepsTheTableMarkedChanged) {
    Highscore_Add("kept", 5);
    // A folder where the file should be: it cannot be opened for writing.
    std::filesystem::create_directories(File());
    EXPECT_FALSE(Highscore_Save(File().c_str()));
    EXPECT_TRUE(HighscoreTable.changed);
    std::filesystem::remove(File());
    Highscore_SaveIfChanged();
    EXPECT_FALSE(HighscoreTable.changed);
    EXPECT_EQ(ReadBytes(File()).size(), 168u - 8u + 4u);  // "kept" replaces one "<nobody>"
}

}  // namespace
