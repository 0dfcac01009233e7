#!/usr/bin/env python3
"""Writes the seeds of the parameter-snapshot fuzz target: snapshots in both shapes a
camera or a parameter file gives, built here from the parameter table."""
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


if __name__ == "__main__":
    main()
