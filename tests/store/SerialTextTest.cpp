// Serial texts of text formats and filter lists, and a text layer's state read from the log.
#include <gtest/gtest.h>

#include <locale.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/Database.h"
#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/common/ImageFilter.h"

using pelorin_test::TempDir;
using store_test::Event;

namespace {

// Turns text formats and filter lists into strings with a CDatabase, decodes them again and
// compares the result with the source, then reads a text layer's text, font and format back from
// saved events. Each test starts with a new database in a temporary folder, so no test sees
// another's events. The serial texts go straight from encoder to decoder, while the layer state
// passes through the store, so that test saves its events and waits for the saving before it asks.
// The last test repeats the text conversions under a locale with a decimal comma.
class SerialText : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use db_ without
    // checking it.
    void SetUp() override {
        db_.reset(new CDatabase(dir_.file("s.pel").c_str(), 100));
        ASSERT_TRUE(db_->IsOpen());
    }
    // Declared before db_ because members are destroyed in reverse order: the database goes first,
    // while the folder it was opened in still exists.
    TempDir dir_;
    std::unique_ptr<CDatabase> db_;
};

// Holds values that a careless conversion would spoil: the largest 32-bit unsigned number,
// negative numbers, and a Spacing with more decimals than the text keeps.
DRAWING_TEXT_FORMAT SampleFormat() {
    DRAWING_TEXT_FORMAT f;
    InitTextFormat(&f);
    f.FontColor = 4294967295u;
    f.EdgeColor = 0x01020304u;
    f.TxtMode = 1;
    f.Spacing = 0.1234567f;
    f.BPx3 = -812.5f;
    f.bEdge = 1;
    f.EWidth = 3.25f;
    f.Align = 3;
    f.LineW = -7;
    f.TextStyleIndex = 11;
    return f;
}

}  // namespace

TEST_F(SerialText, TextFormatRoundTrip) {
    DRAWING_TEXT_FORMAT f = SampleFormat();
    const std::string text = db_->SerialStringDrawingTextFormat(&f);
    // A search from position 0 that must return 0 is a prefix test. It fixes the order of the
    // first keys, and EdgeColor shows that colours are written in decimal: 0x01020304 is 16909060.
    EXPECT_EQ(text.rfind("FontColor=4294967295 EdgeColor=16909060 TxtMode=1 Spacing=0.123457 ", 0), 0u) << text;
    EXPECT_NE(text.find("BPx3=-812.500000 "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 18), " TextStyleIndex=11");  // no space after the last

    DRAWING_TEXT_FORMAT back;
    // A field the decoder failed to set would keep these bytes and make the memcmp below fail.
    std::memset(&back, 0xAB, sizeof back);
    EXPECT_EQ(db_->DecodeStringToDrawingTextFormat(text, &back), 0);
    DRAWING_TEXT_FORMAT expected = f;
    // The text holds six decimals, so 0.1234567 comes back as 0.123457. The other fractions,
    // -812.5 and 3.25, are exact and need no such correction.
    expected.Spacing = 0.123457f;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST_F(SerialText, TextFormatReaderTakesTokensByPosition) {
    DRAWING_TEXT_FORMAT f;
    InitTextFormat(&f);
    // A misspelt key still sets its field; a token without a value keeps the field; a short
    // text leaves the fields after it alone.
    db_->DecodeStringToDrawingTextFormat("FontKolor=17 EdgeColor=oops TxtMode=1", &f);
    EXPECT_EQ(f.FontColor, 17u);
    // "oops" is no number, so the colour keeps what InitTextFormat gave it, and the token after it
    // is still read. Spacing and LineW below are defaults too, as the text ends before them.
    EXPECT_EQ(f.EdgeColor, 0xFF208060u);
    EXPECT_EQ(f.TxtMode, 1);
    EXPECT_EQ(f.Spacing, 1.0f);
    EXPECT_EQ(f.LineW, 400);
}

TEST_F(SerialText, EveryFilterOfTheTableRoundTrips) {
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    std::vector<_structAlgorithmItem> filters;
    for (int i = 0; i < table->GetSupportedCount(); ++i) {
        // A copy, so the values set below do not reach the shared table.
        _structAlgorithmItem item = *table->GetItemAt(i);
        for (UNI_VARIABLE& p : item.vectorParam) {
            // The values follow the index so that neighbouring filters differ: filter 3 gets 3.25
            // and -3. A quarter is exact in binary and in six decimals, so the comparison can be
            // strict.
            if (p.nType == VARIABLE_TYPE_FLOAT) p.value.fValue = 0.25f + static_cast<float>(i);
            if (p.nType == VARIABLE_TYPE_RGBA || p.nType == VARIABLE_TYPE_RGB) p.value.uValue = 0xFFEEDDCCu;
            if (p.nType == VARIABLE_TYPE_INT) p.value.nValue = -i;
        }
        filters.push_back(item);
    }
    const std::string text = db_->SerialStringAlgorithms(filters);
    std::vector<_structAlgorithmItem> back(1);  // appended to
    ASSERT_EQ(db_->DecodeStringToAlgorithms(text, back), 0);
    ASSERT_EQ(back.size(), filters.size() + 1);
    for (size_t i = 0; i < filters.size(); ++i)
        EXPECT_TRUE(IsAlgorithmEqual(back[i + 1], filters[i])) << filters[i].Name;

    // Header and parameters: four tokens a filter, two a parameter.
    std::vector<_structAlgorithmItem> one = {filters[0]};
    const std::string single = db_->SerialStringAlgorithms(one);
    size_t tokens = 0;
    // Each token of a filter list ends in a space, the last one too, so spaces count tokens: a
    // single filter with two parameters gives 1 + 4 + 4 = 9.
    for (char c : single) tokens += c == ' ';
    EXPECT_EQ(tokens, 1 + 4 + 2 * filters[0].vectorParam.size());

    EXPECT_EQ(db_->SerialStringAlgorithms({}), "FiltersCount=0 ");
    back.clear();
    EXPECT_EQ(db_->DecodeStringToAlgorithms("FiltersCount=0 ", back), 0);
    EXPECT_TRUE(back.empty());
}

TEST_F(SerialText, FilterListsThatDoNotMatchTheTableAreRejectedWhole) {
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    int index = -1;
    const int id = table->GetAlgorithmFromName("Brightness", index);
    ASSERT_GE(id, 0);
    _structAlgorithmItem brightness = *table->GetItemAt(index);
    const std::string good = db_->SerialStringAlgorithms({brightness});
    const std::string header = "nAlgorithm=" + std::to_string(id) +
                               " Name=Brightness Type=" + std::to_string(brightness.nType) + " ParamsCount=2 ";
    // The bad texts below are built from this header. If it did not match what the encoder writes,
    // they could be refused for the wrong reason.
    ASSERT_NE(good.find(header), std::string::npos) << good;

    // "FiltersCount=1 " is 15 characters long, so substr(15) leaves the filter without its count,
    // and the new count of 2 promises one more than follows. Other entries have an unknown name, a
    // number that does not fit the name, or one parameter where Brightness has two. The last count
    // is beyond a signed 32-bit int and has no filters behind it.
    const std::string bad[] = {
        "",
        "FiltersCount=1 nAlgorithm=4 Name=NoSuchFilter Type=0 ParamsCount=0 ",
        "FiltersCount=2 " + good.substr(15),  // one filter short
        "FiltersCount=1 nAlgorithm=99 " + good.substr(good.find("Name=")),
        "FiltersCount=1 " + header.substr(0, header.find("ParamsCount")) + "ParamsCount=1 ",
        "FiltersCount=1 " + header + "ParaType=0 opacity=1 ParaType=1 brightness=0.5 ",
        "FiltersCount=4000000000 ",
    };
    for (const std::string& text : bad) {
        // The list starts with one item and must still have one after the failure: nothing decoded
        // before the error may stay in it.
        std::vector<_structAlgorithmItem> out = {brightness};
        testing::internal::CaptureStderr();
        EXPECT_EQ(db_->DecodeStringToAlgorithms(text, out), -1) << text;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.size(), 1u) << text;
    }
}

TEST_F(SerialText, TextLayerStateComesFromTheNewestEventsOfTheLayer) {
    std::string text = "stale";
    std::string font = "stale";
    int size = 0, encoding = 9;
    DRAWING_TEXT_FORMAT f = SampleFormat(), untouched = SampleFormat();
    // With no events yet, the text and font name are emptied and size and encoding get 72 and 0,
    // but the format is left as the caller passed it.
    EXPECT_EQ(db_->TEXT_GetText(text, 3, -1), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(db_->TEXT_GetFontInfo(font, size, encoding, 3, -1), 0);
    EXPECT_EQ(font, "");
    EXPECT_EQ(size, 72);
    EXPECT_EQ(encoding, 0);
    EXPECT_EQ(db_->TEXT_GetFormat(&f, 3, -1), 0);
    EXPECT_EQ(std::memcmp(&f, &untouched, sizeof f), 0);

    DRAWING_TEXT_FORMAT stored;
    InitTextFormat(&stored);
    stored.LineW = 123;
    // Para1 carries the layer. Event 3 is newer than "second" but belongs to layer 4, so it must
    // not be chosen for layer 3.
    myeventinfo events[] = {Event(1, 61, 1, 3.0f, "first"), Event(2, 61, 2, 3.0f, "second"),
                            Event(3, 61, 2, 4.0f, "other layer"), Event(4, 60, 2, 3.0f, "/fonts/a.ttf"),
                            Event(5, 62, 2, 3.0f, db_->SerialStringDrawingTextFormat(&stored))};
    // The font size is rounded, not cut off: 35.9995 must give 36, not 35. Para3 comes back as the
    // encoding.
    events[3].Para2 = 35.9995f;
    events[3].Para3 = 2.0f;
    for (myeventinfo& ev : events) db_->SaveEventInfo(&ev);
    db_->WaitFinfishSaving();

    db_->TEXT_GetText(text, 3, -1);
    EXPECT_EQ(text, "second");
    // The last argument limits how far the log is read. With 1, "second" is left out and the older
    // text returns; -1 sets no limit.
    db_->TEXT_GetText(text, 3, 1);
    EXPECT_EQ(text, "first");
    db_->TEXT_GetFontInfo(font, size, encoding, 3, -1);
    EXPECT_EQ(font, "/fonts/a.ttf");
    EXPECT_EQ(size, 36);
    EXPECT_EQ(encoding, 2);
    db_->TEXT_GetFormat(&f, 3, -1);
    EXPECT_EQ(f.LineW, 123);
}

TEST_F(SerialText, NumbersUseTheCLocaleWhateverTheUsersLocale) {
    // A German locale (decimal comma): the one scripts/deps installs, else one built in a
    // private folder (glibc keeps the folder's name for good then); skip where neither works.
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0)) {
        const std::string folder = dir_.file("locales");
        std::filesystem::create_directory(folder);
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
        // Set just around newlocale, which looks for the locale's files there, and removed again
        // so that later lookups do not use this temporary folder.
        setenv("LOCPATH", folder.c_str(), 1);
        german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
        unsetenv("LOCPATH");
    }
    if (german == static_cast<locale_t>(0)) GTEST_SKIP() << "de_DE could not be loaded";
    // Changes the locale of this thread alone. Until it is put back, the code uses no ASSERT,
    // which would leave the test with the German locale still in effect.
    locale_t previous = uselocale(german);
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is in effect for the thread

    DRAWING_TEXT_FORMAT f = SampleFormat();
    const std::string text = db_->SerialStringDrawingTextFormat(&f);
    DRAWING_TEXT_FORMAT back;
    InitTextFormat(&back);
    // A reader that followed the locale would stop at the point and take 2.5 as 2; a writer would
    // put 0,123457 for Spacing.
    db_->DecodeStringToDrawingTextFormat("FontColor=1 EdgeColor=2 TxtMode=1 Spacing=2.5", &back);
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    int index = -1;
    table->GetAlgorithmFromName("Gamma", index);
    _structAlgorithmItem gamma = *table->GetItemAt(index);
    gamma.vectorParam.back().value.fValue = 1.25f;
    const std::string filters = db_->SerialStringAlgorithms({gamma});
    std::vector<_structAlgorithmItem> decoded;
    const int decodeResult = db_->DecodeStringToAlgorithms(filters, decoded);
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // and still is afterwards

    // The thread must leave the German locale before it is freed, as freeing a locale in use is
    // undefined.
    uselocale(previous);
    freelocale(german);
    EXPECT_NE(text.find("Spacing=0.123457 "), std::string::npos) << text;
    EXPECT_EQ(back.Spacing, 2.5f);
    EXPECT_NE(filters.find("=1.250000 "), std::string::npos) << filters;
    ASSERT_EQ(decodeResult, 0);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].vectorParam.back().value.fValue, 1.25f);
}
