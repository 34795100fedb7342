// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/session_state.h"

SessionState session;
