<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="q9layout codes" tilewidth="24" tileheight="24" tilecount="256" columns="16">
 <image source="q9layout-codes.png" width="384" height="384"/>
 <tile id="0" type="0 - Empty Tile"/>
 <tile id="1" type="1 - Wall (Blue)"/>
 <tile id="2" type="2 - Wall (B/G)"/>
 <tile id="3" type="3 - Wall (B/G)"/>
 <tile id="4" type="4 - Wall (B/G)"/>
 <tile id="5" type="5 - Wall (B/G)"/>
 <tile id="6" type="6 - Wall (B/G)"/>
 <tile id="7" type="7 - Wall (B/G)"/>
 <tile id="8" type="8 - Wall (B/G)"/>
 <tile id="9" type="9 - Wall (B/G)"/>
 <tile id="10" type="A - Wall (Yellow)"/>
 <tile id="11" type="B - Wall (Y/B)"/>
 <tile id="12" type="C - Wall (Y/B)"/>
 <tile id="13" type="D - Wall (Y/B)"/>
 <tile id="14" type="E - Wall (Y/B)"/>
 <tile id="15" type="F - Wall (Y/B)"/>
 <tile id="16" type="10 - Wall (Y/B)"/>
 <tile id="17" type="11 - Wall (Y/B)"/>
 <tile id="18" type="12 - Wall (Y/B)"/>
 <tile id="19" type="13 - Wall (Pink)"/>
 <tile id="20" type="14 - Wall (P/Y)"/>
 <tile id="21" type="15 - Wall (P/Y)"/>
 <tile id="22" type="16 - Wall (P/Y)"/>
 <tile id="23" type="17 - Wall (P/Y)"/>
 <tile id="24" type="18 - Wall (P/Y)"/>
 <tile id="25" type="19 - Wall (P/Y)"/>
 <tile id="26" type="1A - Wall (P/Y)"/>
 <tile id="27" type="1B - Wall (P/Y)"/>
 <tile id="28" type="1C - Wall (Green)"/>
 <tile id="29" type="1D - Wall (G/P)"/>
 <tile id="30" type="1E - Wall (G/P)"/>
 <tile id="31" type="1F - Wall (G/P)"/>
 <tile id="32" type="20 - Wall (G/P)"/>
 <tile id="33" type="21 - Wall (G/P)"/>
 <tile id="34" type="22 - Wall (G/P)"/>
 <tile id="35" type="23 - Wall (G/P)"/>
 <tile id="36" type="24 - Wall (G/P)"/>
 <tile id="37" type="25 - Bumper"/>
 <tile id="38" type="26 - W Block"/>
 <tile id="39" type="27 - GOAL"/>
 <tile id="40" type="28 - 1-up"/>
 <tile id="41" type="29 - 'UP' Block"/>
 <tile id="42" type="2A - 'DOWN' Block"/>
 <tile id="43" type="2B - R Block"/>
 <tile id="44" type="2C - Red/White Block"/>
 <tile id="45" type="2D - Glass (4 hits)"/>
 <tile id="46" type="2E - Glass (3 hits)"/>
 <tile id="47" type="2F - Glass (2 hits)"/>
 <tile id="48" type="30 - Glass (1 hit)"/>
 <tile id="49" type="31 - R Block"/>
 <tile id="50" type="32 - Bumper"/>
 <tile id="51" type="33 - Bumper"/>
 <tile id="52" type="34 - 1 Block"/>
 <tile id="53" type="35 - 2 Block"/>
 <tile id="54" type="36 - 3 Block"/>
 <tile id="55" type="37 - 4 Block"/>
 <tile id="56" type="38 - 5 Block"/>
 <tile id="57" type="39 - 6 Block"/>
 <tile id="58" type="3A - Ring"/>
 <tile id="59" type="3B - Emerald (Blue)"/>
 <tile id="60" type="3C - Emerald (Yellow)"/>
 <tile id="61" type="3D - Emerald (Pink)"/>
 <tile id="62" type="3E - Emerald (Green)"/>
 <tile id="63" type="3F - Emerald (Red)"/>
 <tile id="64" type="40 - Emerald (Gray)"/>
 <tile id="65" type="41 - Transparent Block"/>
 <tile id="66" type="42 - Ring Sparkle"/>
 <tile id="67" type="43 - Ring Sparkle"/>
 <tile id="68" type="44 - Ring Sparkle"/>
 <tile id="69" type="45 - Ring Sparkle"/>
 <tile id="70" type="46 - Ring Sparkle"/>
 <tile id="71" type="47 - Ring Sparkle"/>
 <tile id="72" type="48 - Ring Sparkle"/>
 <tile id="73" type="49 - Ring Sparkle"/>
 <tile id="74" type="4A - Ghost -&gt; Solid"/>
 <tile id="75" type="4B - Unknown"/>
 <tile id="76" type="4C - Unknown"/>
 <tile id="77" type="4D - Unknown"/>
 <tile id="78" type="4E"/>
 <tile id="79" type="4F"/>
 <tile id="80" type="50"/>
 <tile id="81" type="51"/>
 <tile id="82" type="52"/>
 <tile id="83" type="53"/>
 <tile id="84" type="54"/>
 <tile id="85" type="55"/>
 <tile id="86" type="56"/>
 <tile id="87" type="57"/>
 <tile id="88" type="58"/>
 <tile id="89" type="59"/>
 <tile id="90" type="5A"/>
 <tile id="91" type="5B"/>
 <tile id="92" type="5C"/>
 <tile id="93" type="5D"/>
 <tile id="94" type="5E"/>
 <tile id="95" type="5F"/>
 <tile id="96" type="60"/>
 <tile id="97" type="61"/>
 <tile id="98" type="62"/>
 <tile id="99" type="63"/>
 <tile id="100" type="64"/>
 <tile id="101" type="65"/>
 <tile id="102" type="66"/>
 <tile id="103" type="67"/>
 <tile id="104" type="68"/>
 <tile id="105" type="69"/>
 <tile id="106" type="6A"/>
 <tile id="107" type="6B"/>
 <tile id="108" type="6C"/>
 <tile id="109" type="6D"/>
 <tile id="110" type="6E"/>
 <tile id="111" type="6F"/>
 <tile id="112" type="70"/>
 <tile id="113" type="71"/>
 <tile id="114" type="72"/>
 <tile id="115" type="73"/>
 <tile id="116" type="74"/>
 <tile id="117" type="75"/>
 <tile id="118" type="76"/>
 <tile id="119" type="77"/>
 <tile id="120" type="78"/>
 <tile id="121" type="79"/>
 <tile id="122" type="7A"/>
 <tile id="123" type="7B"/>
 <tile id="124" type="7C"/>
 <tile id="125" type="7D"/>
 <tile id="126" type="7E"/>
 <tile id="127" type="7F"/>
 <tile id="128" type="80"/>
 <tile id="129" type="81"/>
 <tile id="130" type="82"/>
 <tile id="131" type="83"/>
 <tile id="132" type="84"/>
 <tile id="133" type="85"/>
 <tile id="134" type="86"/>
 <tile id="135" type="87"/>
 <tile id="136" type="88"/>
 <tile id="137" type="89"/>
 <tile id="138" type="8A"/>
 <tile id="139" type="8B"/>
 <tile id="140" type="8C"/>
 <tile id="141" type="8D"/>
 <tile id="142" type="8E"/>
 <tile id="143" type="8F"/>
 <tile id="144" type="90"/>
 <tile id="145" type="91"/>
 <tile id="146" type="92"/>
 <tile id="147" type="93"/>
 <tile id="148" type="94"/>
 <tile id="149" type="95"/>
 <tile id="150" type="96"/>
 <tile id="151" type="97"/>
 <tile id="152" type="98"/>
 <tile id="153" type="99"/>
 <tile id="154" type="9A"/>
 <tile id="155" type="9B"/>
 <tile id="156" type="9C"/>
 <tile id="157" type="9D"/>
 <tile id="158" type="9E"/>
 <tile id="159" type="9F"/>
 <tile id="160" type="A0"/>
 <tile id="161" type="A1"/>
 <tile id="162" type="A2"/>
 <tile id="163" type="A3"/>
 <tile id="164" type="A4"/>
 <tile id="165" type="A5"/>
 <tile id="166" type="A6"/>
 <tile id="167" type="A7"/>
 <tile id="168" type="A8"/>
 <tile id="169" type="A9"/>
 <tile id="170" type="AA"/>
 <tile id="171" type="AB"/>
 <tile id="172" type="AC"/>
 <tile id="173" type="AD"/>
 <tile id="174" type="AE"/>
 <tile id="175" type="AF"/>
 <tile id="176" type="B0"/>
 <tile id="177" type="B1"/>
 <tile id="178" type="B2"/>
 <tile id="179" type="B3"/>
 <tile id="180" type="B4"/>
 <tile id="181" type="B5"/>
 <tile id="182" type="B6"/>
 <tile id="183" type="B7"/>
 <tile id="184" type="B8"/>
 <tile id="185" type="B9"/>
 <tile id="186" type="BA"/>
 <tile id="187" type="BB"/>
 <tile id="188" type="BC"/>
 <tile id="189" type="BD"/>
 <tile id="190" type="BE"/>
 <tile id="191" type="BF"/>
 <tile id="192" type="C0"/>
 <tile id="193" type="C1"/>
 <tile id="194" type="C2"/>
 <tile id="195" type="C3"/>
 <tile id="196" type="C4"/>
 <tile id="197" type="C5"/>
 <tile id="198" type="C6"/>
 <tile id="199" type="C7"/>
 <tile id="200" type="C8"/>
 <tile id="201" type="C9"/>
 <tile id="202" type="CA"/>
 <tile id="203" type="CB"/>
 <tile id="204" type="CC"/>
 <tile id="205" type="CD"/>
 <tile id="206" type="CE"/>
 <tile id="207" type="CF"/>
 <tile id="208" type="D0"/>
 <tile id="209" type="D1"/>
 <tile id="210" type="D2"/>
 <tile id="211" type="D3"/>
 <tile id="212" type="D4"/>
 <tile id="213" type="D5"/>
 <tile id="214" type="D6"/>
 <tile id="215" type="D7"/>
 <tile id="216" type="D8"/>
 <tile id="217" type="D9"/>
 <tile id="218" type="DA"/>
 <tile id="219" type="DB"/>
 <tile id="220" type="DC"/>
 <tile id="221" type="DD"/>
 <tile id="222" type="DE"/>
 <tile id="223" type="DF"/>
 <tile id="224" type="E0"/>
 <tile id="225" type="E1"/>
 <tile id="226" type="E2"/>
 <tile id="227" type="E3"/>
 <tile id="228" type="E4"/>
 <tile id="229" type="E5"/>
 <tile id="230" type="E6"/>
 <tile id="231" type="E7"/>
 <tile id="232" type="E8"/>
 <tile id="233" type="E9"/>
 <tile id="234" type="EA"/>
 <tile id="235" type="EB"/>
 <tile id="236" type="EC"/>
 <tile id="237" type="ED"/>
 <tile id="238" type="EE"/>
 <tile id="239" type="EF"/>
 <tile id="240" type="F0"/>
 <tile id="241" type="F1"/>
 <tile id="242" type="F2"/>
 <tile id="243" type="F3"/>
 <tile id="244" type="F4"/>
 <tile id="245" type="F5"/>
 <tile id="246" type="F6"/>
 <tile id="247" type="F7"/>
 <tile id="248" type="F8"/>
 <tile id="249" type="F9"/>
 <tile id="250" type="FA"/>
 <tile id="251" type="FB"/>
 <tile id="252" type="FC"/>
 <tile id="253" type="FD"/>
 <tile id="254" type="FE"/>
 <tile id="255" type="FF"/>
</tileset>
