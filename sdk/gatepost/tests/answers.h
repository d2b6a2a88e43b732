#pragma once

#include <string>

// Well-formed answers of each kind, as the services send them; tests and the fuzz
// loops mutate them.
namespace gatepost::answers {

inline const std::string kPhoneConnect = R"({
  "code": 0,
  "msg": "success",
  "data": {
    "sessionId": "sess-1",
    "instanceNo": "ins-001",
    "userId": "10086",
    "appPackage": "com.example.game",
    "sessionSignExpireTime": "1700000000",
    "sessionExpireTime": "1700003600",
    "gCtrlNodeNo": "node-9",
    "preemption": true,
    "streamInfo": {"tcpDomain": "t.example", "tcpPort": 9000, "udpDomain": "u.example", "udpPort": 9001,
                   "webSocketDomain": "ws.example", "webSocketPort": 8443},
    "streamStrategyList": [3, 1, 2],
    "subStreamInfoList": [
      {"ispCode": "CHINA_MOBILE", "label": "mobile", "webSocketDomain": "m.example", "webSocketPort": 1},
      {"ispCode": "CHINA_TELECOM", "label": "telecom", "tcpDomain": "tt.example", "tcpPort": 7,
       "webSocketDomain": "t.example", "webSocketPort": 2},
      {"ispCode": "CHINA_UNICOM", "label": "unicom", "webSocketDomain": "u.example", "webSocketPort": 3}
    ]
  }
})";

inline const std::string kRefreshSession =
    R"({"code": 0, "msg": "ok", "data": {"sessionId": "sess-2", "sessionSignExpireTime": "1700007200"}})";

inline const std::string kSecurityToken =
    R"({"code": 0, "msg": "ok", "data": {"accessKey": "stat-ak", "accessSecretKey": "abcSTATSECRET12345"}})";

inline const std::string kMessageCollect = R"({"code": 0, "msg": "ok", "data": null})";

inline const std::string kGroupControl = R"({
  "code": 0,
  "data": {
    "successList": [
      {"sessionId": "g-1", "gCtrlNodeNo": "n1", "sessionSignExpireTime": "11", "sessionExpireTime": "12",
       "streamInfo": {"webSocketDomain": "a.example", "webSocketPort": 1}},
      {"sessionId": "g-2", "gCtrlNodeNo": "n2"}
    ],
    "failList": [{"instanceNo": "ins-x", "errorCode": 60102029, "errorMsg": "busy"}],
    "idcServerNodeList": [
      {"idcServerNodeNo": "idc-1", "nodeIp": "127.0.0.11", "nodePort": 7000,
       "subServerNodeList": [{"ispCode": "CHINA_UNICOM", "label": "u", "nodeIp": "127.0.0.12", "nodePort": 7001}]}
    ]
  }
})";

inline const std::string kScreenshot =
    R"({"code": 0, "data": [{"instanceNo": "ins-1", "picUrl": "https://img.example/1.png"},
                            {"instanceNo": "ins-2", "picUrl": "https://img.example/2.png"}]})";

inline const std::string kLogReportConfig = R"({
  "code": 0,
  "data": {
    "logReportConfigId": "cfg-7",
    "uploadConfig": {"url": "https://up.example/log", "method": "PUT",
                     "headers": [{"key": "x-a", "value": "1"}, {"key": "x-b", "value": "2"}]}
  }
})";

}  // namespace gatepost::answers
