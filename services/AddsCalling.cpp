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
