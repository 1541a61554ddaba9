// Stand-in of the replay view, until the replay is built.
#include "PlayView.h"

PlayView::PlayView(const char*, int, int, int, int) { init(); }

PlayView::~PlayView() {}

bool PlayView::playEdit(std::string*, ZP_RECT*) { return false; }

void PlayView::unRegistPlugin() {}
