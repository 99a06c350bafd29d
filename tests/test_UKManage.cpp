/*
 * Checks that hiding a text, reading it out and turning grey deliver their outcome through
 * FOnResult and their progress through FOnProgress, even when a callback is absent or changes the
 * engine during a run. A Recorder or a local log turns the calls into a list of strings, so one
 * comparison covers kind, number and order. The callbacks run inside the engine call, which is why
 * the lists can be examined as soon as it returns. Reports need SetShowProgress(true) first, while
 * results arrive either way.
 */
#include "engine/UKManage.h"
#include "tests/DeepCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Keeps results and reports in order of arrival. Pictures and texts have their own lists, so
// pictures[1] is the second picture delivered, whatever reports or texts came in between.
struct Recorder {
    std::vector<std::string> events;
    std::vector<TBitmap> pictures;
    std::vector<std::string> texts;

    // Both callbacks capture this, so the Recorder must stay where it is and live for as long as
    // the engine may still call them.
    void attach(KManage& engine) {
        engine.FOnResult = [this](const TBitmap* bitmap, const std::string& text, bool isText) {
            events.push_back(isText ? "text" : "picture");
            if (isText) {
                EXPECT_EQ(bitmap, nullptr);
                texts.push_back(text);
            } else {
                EXPECT_TRUE(text.empty());
                EXPECT_NE(bitmap, nullptr);
                // The copy stays usable after the callback has returned; the pointer itself is not
                // kept.
                pictures.push_back(*bitmap);
            }
        };
        // to_string takes the byte as a number, so kind 0 is logged as "progress0" and not as a
        // character.
        engine.FOnProgress = [this](std::uint8_t kind) { events.push_back("progress" + std::to_string(kind)); };
    }
    int count(const std::string& what) const {
        return static_cast<int>(std::count(events.begin(), events.end(), what));
    }
};

} // namespace

TEST(KManage, ReportsNothingUntilSwitchedOn) {
    KManage engine;
    Recorder r;
    r.attach(engine);
    const TBitmap picture(5, 2);
    engine.PictureToText(&picture);
    EXPECT_EQ(r.events, (std::vector<std::string>{"text"}));
    engine.SetShowProgress(true);
    engine.PictureToText(&picture);
    // One report per column: the width of 5 counts, the height of 2 does not.
    EXPECT_EQ(r.count("progress0"), 5);
    EXPECT_EQ(r.events.back(), "text"); // delivery comes after every report
}

TEST(KManage, MissingCallbacksAreSkipped) {
    KManage engine;
    engine.SetShowProgress(true);
    Recorder r;
    // FOnProgress stays unset although reports are on, so the run has to pass over it and still
    // deliver.
    engine.FOnResult = [&](const TBitmap*, const std::string&, bool) { r.events.push_back("result"); };
    const TBitmap picture(30, 1);
    engine.TextToPicture(std::string(25, 'x'), &picture);
    EXPECT_EQ(r.events, (std::vector<std::string>{"result"}));

    KManage silent;
    silent.SetShowProgress(true);
    int reports = 0;
    silent.FOnProgress = [&](std::uint8_t) { ++reports; };
    silent.TextToPicture(std::string(25, 'x'), &picture); // capacity 10: one report, after the 9th
    EXPECT_EQ(reports, 1);
}

TEST(KManage, MissingPictureCountsAsEmpty) {
    KManage engine;
    engine.SetShowProgress(true);
    Recorder r;
    r.attach(engine);
    engine.TextToPicture("Hallo", nullptr);
    engine.PictureToText(nullptr);
    // Even with reports switched on, the two deliveries are the only events.
    EXPECT_EQ(r.events, (std::vector<std::string>{"picture", "text"}));
    EXPECT_TRUE(r.pictures.at(0).Empty());
    EXPECT_EQ(r.texts.at(0), "");
}

TEST(KManage, PictureHandedInStaysUnchangedAndTheCopyOutlivesTheCallback) {
    KManage engine;
    Recorder r;
    r.attach(engine);
    const TBitmap picture(9, 3);
    // A plain copy can share its pixels with picture, so a stray write would change both and go
    // unnoticed.
    const TBitmap before = deepCopy(picture);
    engine.TextToPicture("abc", &picture);
    EXPECT_TRUE(picture.SamePixels(before));
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_FALSE(r.pictures[0].SamePixels(before));
    // Reading out appends to texts and not to pictures, so the pointer into the pictures vector
    // stays valid during the run.
    engine.PictureToText(&r.pictures[0]);
    EXPECT_EQ(r.texts.at(0).substr(0, 3), "abc");

    engine.TextToPicture("", &picture); // an empty text gives an identical copy and no report
    EXPECT_TRUE(r.pictures.at(1).SamePixels(before));
}

// The switch takes effect in the middle of a run: a picture of 10 columns would bring ten reports,
// but only two arrive. The result is still delivered.
TEST(KManage, SwitchingReportsOffInsideAReportStopsTheRest) {
    KManage engine;
    engine.SetShowProgress(true);
    int reports = 0;
    int results = 0;
    engine.FOnProgress = [&](std::uint8_t) {
        if (++reports == 2)
            engine.SetShowProgress(false);
    };
    engine.FOnResult = [&](const TBitmap*, const std::string&, bool) { ++results; };
    const TBitmap picture(10, 4);
    engine.PictureToText(&picture);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(results, 1);
}

// The window's handler may replace itself mid-report; the running one must keep its captures until it returns.
TEST(KManage, AHandlerThatReplacesItselfStillHasItsCapturesUntilItReturns) {
    KManage engine;
    engine.SetShowProgress(true);
    std::vector<std::string> log;
    const std::string name = "der erste Empfänger, lang genug für eigenen Speicher";
    // name is captured by value and so lives inside the handler that the next line replaces. If
    // that assignment destroyed the running handler, push_back(name) would read a dead string.
    engine.FOnProgress = [&engine, &log, name](std::uint8_t) {
        engine.FOnProgress = [&log](std::uint8_t) { log.push_back("der zweite"); };
        log.push_back(name);
    };
    const TBitmap picture(3, 2); // one report per column
    engine.PictureToText(&picture);
    EXPECT_EQ(log, (std::vector<std::string>{name, "der zweite", "der zweite"}));
}

TEST(KManage, NestedOperationRunsToItsEndWithItsOwnResult) {
    KManage engine;
    engine.SetShowProgress(true);
    std::vector<std::string> log;
    TBitmap view(6, 3);
    bool nested = false;
    engine.FOnProgress = [&](std::uint8_t kind) {
        log.push_back("progress" + std::to_string(kind));
        // Only the first report starts an inner run; otherwise reports could keep starting new
        // ones.
        if (!nested) {
            nested = true;
            view = TBitmap(1, 1); // the window replaces its picture mid-run
            engine.TextToPicture("inner text", &view);
            // a handler may even replace itself while it runs
            engine.FOnProgress = [&](std::uint8_t k) { log.push_back("later" + std::to_string(k)); };
        }
    };
    engine.FOnResult = [&](const TBitmap* bitmap, const std::string& text, bool isText) {
        log.push_back(isText ? "text:" + text.substr(0, 2) : "picture" + std::to_string(bitmap->Width()));
    };
    TBitmap outer(6, 3);
    engine.TextToPicture("ab", &outer); // prime: hidden text "ab" at the start
    log.clear();
    // The priming run must not have made a report: that would already have swapped in the "later"
    // handler, and the log below could not begin with "progress0".
    nested = false;
    const TBitmap source = [&] {
        TBitmap p(6, 3);
        // A separate engine prepares the source, so this step leaves nothing in log.
        KManage helper;
        helper.FOnResult = [&](const TBitmap* b, const std::string&, bool) { p = *b; };
        helper.TextToPicture("xyz", &p);
        return p;
    }();
    engine.PictureToText(&source);
    // Six columns give six reports. The first starts the inner run, which delivers its picture of
    // width 1 before the outer run goes on; the other five reach the new handler. The final "xy"
    // comes from source, so the inner run has not disturbed the outer one.
    const std::vector<std::string> expected{"progress0", "picture1", "later0", "later0",
                                            "later0",    "later0",   "later0", "text:xy"};
    EXPECT_EQ(log, expected);
}

TEST(KManage, APictureHandedOverIsWorkedInWhereItLiesAndGivesWhatACopyGives) {
    // Each case holds one operation in two forms: by pointer, which leaves the caller's picture
    // alone, and by rvalue, which lets the engine work in the pixels it is given.
    const struct {
        const char* name;
        TPixelFormat format;
        bool inItsOwnPixels; // a 32-bit picture turns grey in a new 24-bit one
        std::function<void(KManage&, const TBitmap*)> withCopy;
        std::function<void(KManage&, TBitmap&&)> handedOver;
    } cases[] = {
        {"hide", TPixelFormat::pf24bit, true, [](KManage& e, const TBitmap* p) { e.TextToPicture("Hallo Welt", p); },
         [](KManage& e, TBitmap&& p) { e.TextToPicture("Hallo Welt", std::move(p)); }},
        {"hide 32 bits", TPixelFormat::pf32bit, true,
         [](KManage& e, const TBitmap* p) { e.TextToPicture("Hallo Welt", p); },
         [](KManage& e, TBitmap&& p) { e.TextToPicture("Hallo Welt", std::move(p)); }},
        {"grey", TPixelFormat::pf24bit, true, [](KManage& e, const TBitmap* p) { e.GreyScale(p); },
         [](KManage& e, TBitmap&& p) { e.GreyScale(std::move(p)); }},
        {"grey 32 bits", TPixelFormat::pf32bit, false, [](KManage& e, const TBitmap* p) { e.GreyScale(p); },
         [](KManage& e, TBitmap&& p) { e.GreyScale(std::move(p)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap picture(37, 5, c.format);
        // The values change along the row and from row to row and wrap at 256: in row 0, byte 36
        // is 252 and byte 37 is 3. Shifted bytes or swapped rows therefore show up in the
        // comparisons.
        for (std::int32_t y = 0; y < picture.Height(); ++y)
            for (std::size_t i = 0; i < picture.Stride(); ++i)
                picture.Row(y)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 31);
        // This must be a deep copy: a second holder of the pixels would force the hand-over below
        // to copy them.
        const TBitmap before = deepCopy(picture);

        KManage engine;
        Recorder r;
        r.attach(engine);
        c.withCopy(engine, &picture);
        // Noted before the move, after which picture can no longer be relied on. The Recorder's
        // copy shares the delivered pixels, so equal addresses mean that the work was done in
        // place.
        const std::uint8_t* pixels = picture.Bits();
        c.handedOver(engine, std::move(picture));
        ASSERT_EQ(r.pictures.size(), 2u);
        EXPECT_TRUE(r.pictures[1].SamePixels(r.pictures[0]));
        EXPECT_EQ(r.pictures[1].Bits() == pixels, c.inItsOwnPixels);

        // A picture whose pixels another still holds is copied first: the holder keeps what it had.
        TBitmap shared = deepCopy(before);
        const TBitmap holder = shared;
        c.handedOver(engine, std::move(shared));
        EXPECT_TRUE(holder.SamePixels(before));
        EXPECT_TRUE(r.pictures.at(2).SamePixels(r.pictures[0]));
    }
}
