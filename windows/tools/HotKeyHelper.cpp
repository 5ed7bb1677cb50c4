#include "windows/tools/HotKeyHelper.h"

HotKeyHelper::HotKeyHelper(QObject *parent) : QObject(parent) {}
