// The exit question and saving.
#pragma once

void run_exit();
