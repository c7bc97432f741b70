#include "services/AddsCalling.h"

#include "services/ServiceLog.h"

void AddsCalling::Show_Ads()
{
    ServiceLog::Record(ServiceRequest::Interstitial);
}

void AddsCalling::Show_Rewarded_Ads()
{
    ServiceLog::Record(ServiceRequest::RewardedVideo);
}

void AddsCalling::Show_Rating()
{
    ServiceLog::Record(ServiceRequest::Rating);
}

void AddsCalling::Hidee()
{
    // No network shows a banner yet, so there is nothing to hide.
}
