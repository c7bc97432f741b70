#include "hud/PlayerCanvas.h"

PlayerCanvas* PlayerCanvas::Canvas()
{
    return canvas.Get();
}
void PlayerCanvas::SetCrossHairColor(Actor*, Actor*, bool) {}
void PlayerCanvas::DamageFeed(GameObject&, GameObject&) {}
void PlayerCanvas::SetPaint(const PaintData&) {}
void PlayerCanvas::ShowInstructionPanel(std::string_view) {}
void PlayerCanvas::ShowInstructionPanel(std::string_view, Texture*) {}
void PlayerCanvas::HideInstructionPanel() {}
void PlayerCanvas::SetObjectiveText(std::string_view) {}
void PlayerCanvas::RateUs() {}
void PlayerCanvas::QuitGame() {}
void PlayerCanvas::ShowAd() {}
void PlayerCanvas::ShowRewardVideo() {}
void PlayerCanvas::LogAnalyticsScreen(const std::string&) {}
void PlayerCanvas::ResetBtn() {}
void PlayerCanvas::CheckInternetConnection() {}
void PlayerCanvas::OnAlive() {}
void PlayerCanvas::OnFirstFrame() {}
void PlayerCanvas::Update(float) {}
void PlayerCanvas::OnDestroyed() {}
