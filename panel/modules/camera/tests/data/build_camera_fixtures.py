#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets: parameter snapshots in both shapes a camera or a
parameter file gives, built here from the parameter table; and answers of the locating
service (the modules query and the installer information) as its layout gives them."""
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


if __name__ == "__main__":
    main()
