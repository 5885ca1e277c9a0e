#pragma once

class Recordset;

// Cancels a pending edit or new row of `rs` on a failure path; a failure of
// the cancel itself goes to the trace file as `doing`, and is not told: the
// failure that led here is.
void CancelPendingEdit(Recordset& rs, const char* doing) noexcept;
