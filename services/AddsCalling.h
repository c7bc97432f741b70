#pragma once
// The one door to the advertising networks: every advert request of the game goes
// through these operations. The networks themselves are not wired in yet, so a
// request is recorded in the service log and shows nothing.

struct AddsCalling
{
    static void Show_Ads();           // an interstitial
    static void Show_Rewarded_Ads();  // a rewarded video
    static void Show_Rating();        // the store's rating prompt
    static void Hidee();              // hides network B's banner when one shows; none ever does yet
};
