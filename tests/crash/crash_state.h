#pragma once

#include "crash/crash_harness.h"
#include "support/card_file_builder.h"
#include "transfer/transfer_fixture.h"

// The state a killed child's write runs in: the scripted UI (an empty answer
// queue gives each message box its default button), the fake window, AppDir
// in the round's folder, and the test languages.
struct CrashState : ScriptedAppState {
    explicit CrashState(const QString& dir) : ScriptedAppState(dir) { SetTestLanguages(State); }
};

// Places a card file of a kind (Deck, Inventory, Master...) at target with
// rows 1..n made by make; built once per process under key, then copied.
inline void PlaceCardFile(const QString& target, const QString& key, DatabaseKind kind, int n,
                          const std::function<qvtest::CardValues(int i)>& make)
{
    qvcrash::PlaceFile(target, key, [&](const QString& path) {
        qvtest::CardFileBuilder(path)
            .Create([kind](const QString& p) {
                AppState st;
                CreateCardFileOfKind(kind, p, NoQuestions());
            })
            .Rows(n, make)
            .Build();
    });
}

// The name of the i-th card of the crash tests' master list.
inline QString CrashCardName(int i)
{
    return QStringLiteral("Crash Card %1").arg(i, 5, 10, QLatin1Char('0'));
}

// A master list of n cards (CrashCardName(1..n)), edition "4E" (every third "TE"),
// each worth i cents.
inline void PlaceCrashMaster(const QString& target, int n)
{
    PlaceCardFile(target, QStringLiteral("master %1").arg(n), DatabaseKind::Master, n, [](int i) {
        return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", i % 3 ? "4E" : "TE"},
                                  {"Rarity", "C"}, {"Color", "R"}, {"Type", "Instant"},
                                  {"Cost", "1R"}, {"Mana", 2}, {"Value", i / 100.0},
                                  {"PrintFormat", "NF"}};
    });
}
