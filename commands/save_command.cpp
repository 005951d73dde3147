// The Save-as command and its six writers.
#include "app/Main.h"

namespace vorlane {

void TMainForm::btnSaveAsClick() {}
void TMainForm::SaveBmp() {}
void TMainForm::SaveLogoRaw() {}
void TMainForm::SaveLogoPak() {}
void TMainForm::SaveScreenStr() {}
void TMainForm::SaveFontPc() {}
void TMainForm::SaveSkyRaw() {}

} // namespace vorlane
