#include "windows/main/ccSnipDetails.h"

ccSnipDetails::ccSnipDetails(QWidget *parent) : fw::ContainerControl(parent) {}

void ccSnipDetails::CleanAllData() {}
