#include "shell/session_state.h"

SessionState session;
