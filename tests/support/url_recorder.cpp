#include "support/url_recorder.h"

#include "moc_url_recorder.cpp"
