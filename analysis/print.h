// Printing the Graph window (F6 and the graph's "P" button).
#pragma once

struct View;

// The message window's title while it reports on printing.
constexpr const char* print_message_title = "print";

void print_graph(View* view = nullptr);
