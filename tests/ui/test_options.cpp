// The Garmin and Maptech option dialogs, with the user's typing played through
// the scripted backend, which applies the same field rules as the window.

#include <gmock/gmock.h>

#include "core/clock.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "core/state.hpp"
#include "resources/resource_ids.hpp"
#include "tests/ui/ui_test.hpp"
#include "ui/options.hpp"

namespace wms::test {
namespace {

using ::testing::ElementsAre;

// Plays a user's session in each option dialog and compares what the fields showed with what was
// stored. Actions queued with onDialog run while the dialog is up, so they must be queued before
// the call that opens it; field texts are captured inside them, and stored options, beeps and
// message boxes are mostly read after the call returns. A session in which no action presses
// Cancel ends with OK, provided the fields pass their range checks.
class GarminOptionsDialog : public UiTest {};

TEST_F(GarminOptionsDialog, ShowsTheSettingsAndKeepsThemOnOkButRefreshesDateAndTime) {
    GarminOptions().prefix = "AB";
    GarminOptions().altitude = 250;
    GarminOptions().proximity = 12.5f;
    GarminOptions().symbol = 7;
    // The clock is set before the dialog opens because the date and time fields are filled from
    // it. The single-digit parts check the padding: 9, 5, 7 must show as 09:05:07.
    SetClockForTesting(Moment(2003, 6, 22, 9, 5, 7));
    std::map<int, std::string> shown;
    onDialog([&](ScriptedBackend& b) { shown = b.fieldTexts; });

    Options(GarminOptions());

    EXPECT_EQ(shown[ids::kGarminPrefix], "AB");
    EXPECT_EQ(shown[ids::kGarminDate], "22-JUN-03");
    EXPECT_EQ(shown[ids::kGarminTime], "09:05:07");
    EXPECT_EQ(shown[ids::kGarminAltitude], "250");
    EXPECT_EQ(shown[ids::kGarminProximity], "12.5");
    EXPECT_EQ(shown[ids::kGarminSymbol], "7");
    EXPECT_EQ(GarminOptions().prefix.str(), "AB");
    EXPECT_EQ(GarminOptions().date.str(), "22-JUN-03");
    EXPECT_EQ(GarminOptions().time.str(), "09:05:07");
    EXPECT_EQ(GarminOptions().altitude, 250);
    EXPECT_EQ(GarminOptions().proximity, 12.5f);
    EXPECT_EQ(GarminOptions().symbol, 7);
    // The full list is compared, so a dialog left loaded, or loaded twice, would fail here. It has
    // to come before the second opening below, which makes calls of its own.
    EXPECT_THAT(backend().calls, ElementsAre("LoadDialog", "ShowModalDialog", "UnloadDialog"));

    // Every opening takes the moment of opening again.
    SetClockForTesting(Moment(2003, 6, 23, 0, 0, 1));
    // No action is queued, so this opening is a plain OK; that is enough to store the new date and
    // time.
    Options(GarminOptions());
    EXPECT_EQ(GarminOptions().date.str(), "23-JUN-03");
    EXPECT_EQ(GarminOptions().time.str(), "00:00:01");
}

TEST_F(GarminOptionsDialog, InitialProximityShowsWithOneDecimal) {
    std::string proximity;
    onDialog([&](ScriptedBackend& b) { proximity = b.fieldTexts[ids::kGarminProximity]; });
    Options(GarminOptions());
    EXPECT_EQ(proximity, "0.0");
}

TEST_F(GarminOptionsDialog, TypedPrefixIsShownAndStoredInCapitals) {
    EXPECT_EQ(shownAfterTyping([] { Options(GarminOptions()); }, ids::kGarminPrefix, "abc"), "ABC");
    EXPECT_EQ(GarminOptions().prefix.str(), "ABC");
    EXPECT_EQ(backend().beeps, 0);
}

TEST_F(GarminOptionsDialog, AFifthPrefixCharacterIsRefusedWithABeep) {
    // The first four letters fill the field, in place of the prefix it opened with, and the "1" is
    // the one key refused.
    onDialog([](ScriptedBackend& b) { b.typeText(ids::kGarminPrefix, "wxyz1"); });
    Options(GarminOptions());
    EXPECT_EQ(GarminOptions().prefix.str(), "WXYZ");
    EXPECT_EQ(backend().beeps, 1);
}

TEST_F(GarminOptionsDialog, ClearedNumberFieldsStoreMinus999) {
    onDialog([](ScriptedBackend& b) {
        b.clearField(ids::kGarminAltitude);
        b.clearField(ids::kGarminProximity);  // an empty field may lose the focus
        // -999 lies outside the symbol's range of 0 to 19. It can be stored because an empty field
        // counts as having no value and skips the range check.
        b.clearField(ids::kGarminSymbol);
        // Moving on to OK makes the symbol field, the last one cleared, go through its check on
        // leaving as well.
        b.moveFocus(ids::kOkButton);
    });
    Options(GarminOptions());
    EXPECT_EQ(GarminOptions().altitude, -999);
    EXPECT_EQ(GarminOptions().proximity, -999.0f);
    EXPECT_EQ(GarminOptions().symbol, -999);
    EXPECT_EQ(backend().beeps, 0);
}

TEST_F(GarminOptionsDialog, NumberFieldsTakeOnlyTheirKeys) {
    std::map<int, std::string> shown;
    onDialog([&](ScriptedBackend& b) {
        b.typeText(ids::kGarminAltitude, "-12a.5");  // "a" and "." refused
        b.typeText(ids::kGarminProximity, "2.5e+1x");  // "e" becomes "E", "x" refused
        b.typeText(ids::kGarminDate, "1");            // read-only
        shown = b.fieldTexts;
    });
    Options(GarminOptions());
    EXPECT_EQ(shown[ids::kGarminAltitude], "-125");
    EXPECT_EQ(shown[ids::kGarminProximity], "2.5E+1");
    EXPECT_EQ(shown[ids::kGarminDate], "14-JUN-03");
    // Two refusals in the altitude, one in the proximity and one in the read-only date make four.
    // Turning "e" into "E" is not a refusal and makes no sound.
    EXPECT_EQ(backend().beeps, 4);
    // Refused keys drop out and the rest close up, so "-12a.5" is stored as -125 and not as -12 or
    // -12.5.
    EXPECT_EQ(GarminOptions().altitude, -125);
    EXPECT_EQ(GarminOptions().proximity, 25.0f);
}

TEST_F(GarminOptionsDialog, LeavingTheSymbolFieldOutsideItsRangeBeepsAndKeepsTheFocus) {
    // Both flags start at the opposite of the result expected, so the test also fails if the
    // action never runs.
    bool movedWith20 = true;
    bool movedWith19 = false;
    int beepsWith20 = 0;
    onDialog([&](ScriptedBackend& b) {
        b.typeText(ids::kGarminSymbol, "20");
        movedWith20 = b.moveFocus(ids::kGarminProximity);
        // Taken before the second attempt, so that the total of 1 checked at the end proves that
        // leaving with 19 was silent.
        beepsWith20 = b.beeps;
        EXPECT_EQ(b.focusedField, ids::kGarminSymbol);
        // The refused text stays selected, so the user's next key replaces it instead of adding to
        // it.
        EXPECT_TRUE(b.selectedFields.count(ids::kGarminSymbol));
        b.typeText(ids::kGarminSymbol, "19");  // replaces the selected text
        movedWith19 = b.moveFocus(ids::kGarminProximity);
    });
    Options(GarminOptions());
    EXPECT_FALSE(movedWith20);
    EXPECT_EQ(beepsWith20, 1);
    EXPECT_TRUE(movedWith19);
    EXPECT_EQ(backend().beeps, 1);
    EXPECT_EQ(GarminOptions().symbol, 19);
}

TEST_F(GarminOptionsDialog, ProximityBeyondTheLargestFloatCannotLeaveItsField) {
    onDialog([](ScriptedBackend& b) {
        b.typeText(ids::kGarminProximity, "1E39");
        EXPECT_FALSE(b.moveFocus(ids::kGarminAltitude));
        // Each refusal leaves the text selected, so "-1" and then "3.4E38" replace what was there
        // and are judged alone. The three values are above the range, below it and just inside its
        // upper end.
        b.typeText(ids::kGarminProximity, "-1");
        EXPECT_FALSE(b.moveFocus(ids::kGarminAltitude));
        b.typeText(ids::kGarminProximity, "3.4E38");
        EXPECT_TRUE(b.moveFocus(ids::kGarminAltitude));
    });
    Options(GarminOptions());
    EXPECT_EQ(GarminOptions().proximity, 3.4e38f);
}

// Cancel, Escape and the close button all end the dialog through pressCancel:
// whatever the user typed, the options stay as they were before it opened,
// the date and time of that earlier opening included.
TEST_F(GarminOptionsDialog, CancelKeepsTheEarlierValuesWhateverTheFieldsHold) {
    GarminOptions().prefix = "AB";
    GarminOptions().altitude = 250;
    GarminOptions().proximity = 12.5f;
    GarminOptions().symbol = 7;
    // An earlier date and time are planted because the dialog fills those fields from the clock on
    // opening; without them, a Cancel that stored the new moment could go unnoticed.
    GarminOptions().date = "01-JAN-03";
    GarminOptions().time = "10:00:00";
    // This is a copy, not a reference, so it keeps the values from before the dialog opened.
    const GarminOptionsType before = GarminOptions();
    onDialog([](ScriptedBackend& b) {
        b.typeText(ids::kGarminPrefix, "zz");
        b.typeText(ids::kGarminAltitude, "12");
        b.typeText(ids::kGarminSymbol, "25");  // out of range: Cancel is not held up by it
        b.pressCancel();
    });
    Options(GarminOptions());
    EXPECT_FALSE(backend().lastDialogAccepted);
    EXPECT_EQ(GarminOptions().prefix.str(), "AB");
    EXPECT_EQ(GarminOptions().altitude, 250);
    EXPECT_EQ(GarminOptions().proximity, 12.5f);
    EXPECT_EQ(GarminOptions().symbol, 7);
    EXPECT_EQ(GarminOptions().date.str(), before.date.str());
    EXPECT_EQ(GarminOptions().time.str(), before.time.str());
    // The 25 typed into the symbol field would bring up the range message on OK; Cancel must not
    // run that check.
    EXPECT_TRUE(backend().messageBoxes.empty());
}

// OK with a field outside its range names the field and the values it takes,
// keeps the dialog open with the focus in that field, and stores nothing until
// the user puts the value right (or cancels).
TEST_F(GarminOptionsDialog, OkWithAFieldOutOfRangeSaysWhichFieldAndItsRange) {
    struct Case {
        int field;
        std::string_view typed;
        std::string_view message;
    };
    // The texts lie just past a limit: 20 over 19, 100000 over 99999, and -1 under 0.
    const Case cases[] = {
        {ids::kGarminSymbol, "20", "Symbol must be a whole number from 0 to 19."},
        {ids::kGarminAltitude, "100000", "Altitude must be a whole number from -9999 to 99999."},
        {ids::kGarminProximity, "-1", "Proximity (metres) must be a number, 0 or more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StartFreshRun();
        // Boxes from the previous case must go, since exactly one is expected for each.
        backend().messageBoxes.clear();
        GarminOptions().altitude = 5;
        int focusedAfterBox = 0;
        // The value is set as a paste would, past the field's own check on leaving.
        onDialog([&](ScriptedBackend& b) { b.fieldTexts[c.field] = std::string(c.typed); });
        // The second action runs when the dialog is back after the message box, so it sees where
        // the focus was put. The "1" it types is within all three ranges, which lets the next OK
        // succeed.
        onDialog([&](ScriptedBackend& b) {
            focusedAfterBox = b.focusedField;
            b.typeText(c.field, "1");  // the field's text is selected: this replaces it
        });
        Options(GarminOptions());
        ASSERT_EQ(backend().messageBoxes.size(), 1u);
        EXPECT_EQ(backend().messageBoxes[0].text, c.message);
        EXPECT_EQ(backend().messageBoxes[0].title, "Garmin Waypoint Options");
        EXPECT_EQ(focusedAfterBox, c.field);
        EXPECT_TRUE(backend().lastDialogAccepted);
        // The altitude began at 5 and the refused value was 100000, so a 1 shows that the
        // corrected text was stored.
        if (c.field == ids::kGarminAltitude) {
            EXPECT_EQ(GarminOptions().altitude, 1);
        }
    }
    // Giving up after the box (no more typing, then Escape) keeps the earlier values.
    StartFreshRun();
    backend().messageBoxes.clear();
    // 3 differs from both the initial symbol, 2, and the refused 99, so either of them turning up
    // in the options would be noticed.
    GarminOptions().symbol = 3;
    // With a single action queued, nothing corrects the 99 after the box.
    onDialog([](ScriptedBackend& b) { b.fieldTexts[ids::kGarminSymbol] = "99"; });
    Options(GarminOptions());
    EXPECT_EQ(backend().messageTitles(), std::vector<std::string>{"Garmin Waypoint Options"});
    EXPECT_FALSE(backend().lastDialogAccepted);
    EXPECT_EQ(GarminOptions().symbol, 3);
}

// ---------------------------------------------------------------- Maptech

class MaptechOptionsDialog : public UiTest {};

TEST_F(MaptechOptionsDialog, ShowsTheSelectedSymbolAndPrefix) {
    std::string listText;
    std::string prefix;
    int selected = -1;
    onDialog([&](ScriptedBackend& b) {
        listText = b.fieldTexts[ids::kMaptechSymbol];
        selected = b.fieldChoices[ids::kMaptechSymbol];
        prefix = b.fieldTexts[ids::kMaptechPrefix];
    });
    Maptech_options(MaptechOptions());
    EXPECT_EQ(listText, "Flag");
    // Choices are numbered from 1, with 0 for none, the same numbering as symbolIndex. The 8
    // therefore goes into the dialog and comes back without conversion.
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(prefix, "WPT");
    EXPECT_EQ(MaptechOptions().symbolIndex, 8);
    EXPECT_EQ(MaptechOptions().prefix.str(), "WPT");
}

TEST_F(MaptechOptionsDialog, TypedSymbolTextMatchesAnEntryIgnoringCase) {
    struct Case {
        std::string_view typed;
        int index;
    };
    // The whole text has to match: "boats" finds nothing although "Boat" is an entry. No match and
    // no text both store 0, and 11 is the last entry of the list.
    for (const Case c : {Case{"boat", 6}, Case{"boats", 0}, Case{"FIRST AID", 11}, Case{"", 0}}) {
        SCOPED_TRACE(c.typed);
        onDialog([&](ScriptedBackend& b) {
            // The options carry over from one case to the next, so the field may open with the
            // last symbol's name. Clearing it is also what the empty case depends on, as typing
            // nothing would leave the old name in place.
            b.clearField(ids::kMaptechSymbol);
            b.typeText(ids::kMaptechSymbol, c.typed);
        });
        Maptech_options(MaptechOptions());
        EXPECT_EQ(MaptechOptions().symbolIndex, c.index);
    }
}

TEST_F(MaptechOptionsDialog, ChosenEntryAndIndexZero) {
    onDialog([](ScriptedBackend& b) { b.chooseEntry(ids::kMaptechSymbol, 3); });
    Maptech_options(MaptechOptions());
    EXPECT_EQ(MaptechOptions().symbolIndex, 3);

    // Index 0 selects no entry and leaves no text, so it reads back as 0.
    MaptechOptions().symbolIndex = 0;
    // The starting text separates a field that was read and found empty from an action that never
    // ran.
    std::string listText = "unset";
    onDialog([&](ScriptedBackend& b) { listText = b.fieldTexts[ids::kMaptechSymbol]; });
    Maptech_options(MaptechOptions());
    EXPECT_EQ(listText, "");
    EXPECT_EQ(MaptechOptions().symbolIndex, 0);
}

TEST_F(MaptechOptionsDialog, CancelKeepsTheEarlierSymbolAndPrefix) {
    onDialog([](ScriptedBackend& b) {
        b.chooseEntry(ids::kMaptechSymbol, 3);
        b.typeText(ids::kMaptechPrefix, "new");
        b.pressCancel();
    });
    // Both a chosen entry and typed text are dropped; 8 and "WPT" are the initial values the
    // dialog opened with.
    Maptech_options(MaptechOptions());
    EXPECT_EQ(MaptechOptions().symbolIndex, 8);
    EXPECT_EQ(MaptechOptions().prefix.str(), "WPT");
}

TEST_F(MaptechOptionsDialog, TwelveCharacterPrefixIsStoredAsItsFirstTen) {
    // The field and the stored option have different limits. The field takes up to 30 characters
    // and shows all twelve, while the option keeps ten, so the final "KS" is lost on OK without a
    // message.
    EXPECT_EQ(shownAfterTyping([] { Maptech_options(MaptechOptions()); }, ids::kMaptechPrefix, "harbourmarks"), "HARBOURMARKS");
    EXPECT_EQ(MaptechOptions().prefix.str(), "HARBOURMAR");
}

}  // namespace
}  // namespace wms::test
