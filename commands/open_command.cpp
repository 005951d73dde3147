// The Open command and its six loaders.
#include "app/Main.h"

namespace vorlane {

void TMainForm::btnOpenClick() {}
void TMainForm::LoadBmp() {}
void TMainForm::LoadLogoRaw() {}
void TMainForm::LoadLogoPak() {}
void TMainForm::LoadScreenStr() {}
void TMainForm::LoadFontPc() {}
void TMainForm::LoadSkyRaw() {}

} // namespace vorlane
