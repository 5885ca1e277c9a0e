#include "app/program_kit.h"

#include "startup/wiring.h"

#include <QApplication>

namespace qvtest {

ProgramRun StartTestProgram(AppState& state, Seed seed, SingleInstance* guard)
{
    ProgramRun run;
    StartOptions options;
    options.CopyShippedData = seed == Seed::ShippedData;
    options.OnStep = [&run](int value) { run.steps.push_back(value); };
    run.main = StartProgram(state, guard, options);
    QApplication::processEvents();
    return run;
}

TestProgram::TestProgram()
{
    st_.AppDir = dir_.path() + QStringLiteral("/");
    st_.Ui = &ui_;
    run_ = StartTestProgram(st_, Seed::ShippedData);
}

TestProgram::~TestProgram()
{
    if (run_.main)
        run_.main->close();
}

} // namespace qvtest
