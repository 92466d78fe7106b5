#pragma once

// Every modal dialog of the station ends with one of these.
enum class DialogResult { None, OK, Cancel, Retry, Yes, No };
