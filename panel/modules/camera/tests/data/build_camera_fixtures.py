#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets: parameter snapshots in both shapes a camera or a
parameter file gives, built here from the parameter table; answers of the locating
service (the modules query and the installer information) as its layout gives them; and
the newer camera's configuration documents and upgrade status texts, from their layouts."""
import json
import os

PARAMS = [
    ("PIRLedON", True), ("PIRSensitivity", 3), ("PIRSecurityLevel", 1), ("PIRReset", 0),
    ("InstallerEmailAddress", "i@example.org"), ("InstallerPhoneNumber", "0123"), ("InstallerName", "Inst"),
    ("CMSPhoneNumber", "0456"), ("CMSName", "Central"), ("CMSEmailAddress", "c@example.org"),
    ("ReportingEnabled", True), ("ReceiverIPAddress", "10.0.0.2"), ("ReceiverIPPort", 5001),
    ("ReceiverPassword", "x"), ("ReceiverAccountNo", "1234"), ("ReceiverProfileID", 255),
    ("PreferedInterface", 1), ("eth0_UPnPEnabled", False), ("eth0_UPnPStatus", ""),
    ("eth0_UPnPStatusCode", -1), ("eth0_DataPort", 0), ("eth0_HTTPPort", 80), ("eth0_HTTPSPort", 443),
    ("eth0_DHCPEnabled", True), ("eth0_IPAddress", "0.0.0.0"), ("eth0_Gateway", ""),
    ("eth0_Netmask", "255.255.255.0"), ("eth0_SiteName", "Site"), ("PollHLC", False),
    ("eth0_PrimaryDNS", ""), ("eth0_SecondaryDNS", "8.8.4.4"),
]


def items(rows):
    return [{"ParamName": name, "ParamValue": value} for name, value in rows]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "server_params_fuzz")
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "params.json": {"Params": items(PARAMS)},
        "server.json": {"ResultCode": 0, "Server": {"ConfigurationParams": items(PARAMS[:8])}},
        "odd_types.json": {"Params": [{"ParamName": " pirsensitivity ", "ParamValue": "7"},
                                      {"ParamName": "CMSName", "ParamValue": 5}, {"ParamName": 3}]},
    }
    for name, value in seeds.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as f:
            f.write(json.dumps(value) + "\r\n")

    service = os.path.join(os.path.dirname(os.path.abspath(__file__)), "locating_reply_fuzz")
    os.makedirs(service, exist_ok=True)
    answers = {
        "modules.json": {"ResultCode": 0, "ResultStr": "OK", "d": [
            {"Modules": [{"SerialNumber": " e1000001 ", "IpAddress": "203.0.113.5", "HttpPort": 8080,
                          "HttpsPort": 8443}, {"SerialNumber": "", "IpAddress": "x"}]},
            {"PanelSerialNumber": "A1"}]},
        "refused.json": {"ResultCode": -32, "ResultStr": "Panel serial number not found"},
        "sites.json": {"d": [{"ResultCode": 0, "Message": "OK", "ID": "SITE-1", "Modules": [{"SerialNumber": "E0020000"}]},
                             {"ID": 7, "Modules": [{"SerialNumber": " e0010000 "}]}]},
        "odd_types.json": {"d": {"Modules": 3}, "ResultCode": "0"},
    }
    for name, value in answers.items():
        with open(os.path.join(service, name), "w", encoding="utf-8", newline="") as f:
            f.write(json.dumps(value) + "\r\n")

    newer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cv48_reply_fuzz")
    os.makedirs(newer, exist_ok=True)
    wired = {"DHCP": {"Enabled": False}, "DNS": {"Primary": "10.0.0.53", "Secondary": ""},
             "IPv4": {"Address": "192.168.1.20", "Gateway": "192.168.1.1", "Netmask": "255.255.255.0"},
             "UPnP": {"Enabled": True}, "WebService": {"Port": 8080}}
    documents = {
        "config.json": {"Cms": {"Email": "c@example.org", "Name": "Central", "Phone": "0456", "Timestamp": 0},
                        "Installer": {"Email": "i@example.org", "Name": "Inst", "Phone": "0123"},
                        "Hvnet": {"Receiver": {"AccountNo": 43981, "Address": "10.0.0.2", "Password": "x",
                                               "Port": 5001, "ProfileId": 3}, "Reporting": {"Enabled": True}},
                        "Network": {"Wired": wired, "Wifi": [{"DHCP": {"Enabled": True}, "SSID": "Halvion",
                                                              "Passphrase": "p", "WebService": {"Port": 80}}]},
                        "System": {"SiteName": "Site", "Timestamp": 0}, "Hlc": {"Polling": {"Enabled": False}},
                        "UPnP": {"Status": {"Wired": 2, "Wifi": 9}}},
        "odd_types.json": {"Hvnet": {"Receiver": {" accountno ": "ABCD", "Port": 1.5}}, "Network": {"Wifi": [3]},
                           "Cms": [], "UPnP": {"Status": {"Wired": "2"}}},
    }
    for name, value in documents.items():
        with open(os.path.join(newer, name), "w", encoding="utf-8", newline="") as f:
            f.write(json.dumps(value))
    for name, text in {"status.txt": "Upgrading rootfs Starting Downloading", "error.txt": "ERR: no file"}.items():
        with open(os.path.join(newer, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
