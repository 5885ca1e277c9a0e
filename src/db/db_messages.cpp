#include "db/db_messages.h"

#include "app/app_state.h"

void DbShowMessage(AppState& state, const QString& prompt, int style)
{
    state.DbMessages.push_back({prompt, style});
}
