#pragma once
// Makes the ad bridge RBInterstitial known to the object runtime by name, with
// the class operations the ad-event layer finds there:
// "orvanSendMessage:method:toObject:" and "onInterstitialFailed". Done once
// at launch (RBWrapper's start); a second call changes nothing. Any thread.

void RBRegisterAdBridgeClass();
