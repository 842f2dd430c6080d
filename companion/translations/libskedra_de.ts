<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Companion</name>
    <message>
        <source>The suite&apos;s forms are not part of this program.</source>
        <translation>Die Formulare der Suite sind nicht Teil dieses Programms.</translation>
    </message>
    <message>
        <source>The file name is too long:
%1</source>
        <translation>Der Dateiname ist zu lang:
%1</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>&amp;Data source:</source>
        <translation>&amp;Datenquelle:</translation>
    </message>
    <message>
        <source>&amp;User:</source>
        <translation>&amp;Benutzer:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Login:</source>
        <translation>&amp;Anmeldename:</translation>
    </message>
    <message>
        <source>The suite&apos;s screens are not part of this program.</source>
        <translation>Die Bildschirme der Suite sind nicht Teil dieses Programms.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Fi&amp;nd what:</source>
        <translation>Suchen &amp;nach:</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>&amp;Down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>&amp;Ignore case</source>
        <translation>&amp;Groß-/Kleinschreibung ignorieren</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not found.</source>
        <translation>„%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>About skedra</source>
        <translation>Über skedra</translation>
    </message>
    <message>
        <source>skedra

The Gantt-chart viewer of the manufacturing scheduling suite.</source>
        <translation>skedra

Der Gantt-Diagramm-Betrachter der Suite für die Fertigungsplanung.</translation>
    </message>
    <message>
        <source>Charts (*.gna);;All files (*)</source>
        <translation>Diagramme (*.gna);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>&amp;Title:</source>
        <translation>&amp;Titel:</translation>
    </message>
    <message>
        <source>Compare Date</source>
        <translation>Vergleichsdatum</translation>
    </message>
    <message>
        <source>Due</source>
        <translation>Fällig</translation>
    </message>
    <message>
        <source>Planned</source>
        <translation>Geplant</translation>
    </message>
    <message>
        <source>Leveled</source>
        <translation>Abgeglichen</translation>
    </message>
    <message>
        <source>Calculated</source>
        <translation>Berechnet</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Ersatz</translation>
    </message>
    <message>
        <source>Begin</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Compare &amp;with:</source>
        <translation>Vergleichen &amp;mit:</translation>
    </message>
    <message>
        <source>&amp;Compare:</source>
        <translation>&amp;Vergleichen:</translation>
    </message>
    <message>
        <source>Show &amp;earlier blocks</source>
        <translation>&amp;Frühere Blöcke anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;later blocks</source>
        <translation>&amp;Spätere Blöcke anzeigen</translation>
    </message>
    <message>
        <source>Lateness &amp;increase</source>
        <translation>&amp;Zunahme der Verspätung</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Maschine</translation>
    </message>
    <message>
        <source>Employee</source>
        <translation>Mitarbeiter</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Werkzeug</translation>
    </message>
    <message>
        <source>Predecessor</source>
        <translation>Vorgänger</translation>
    </message>
    <message>
        <source>Subassembly</source>
        <translation>Baugruppe</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Wartezeit</translation>
    </message>
    <message>
        <source>Raw material</source>
        <translation>Rohmaterial</translation>
    </message>
    <message>
        <source>Perishability between operations</source>
        <translation>Haltbarkeit zwischen Arbeitsgängen</translation>
    </message>
    <message>
        <source>Perishability within operations</source>
        <translation>Haltbarkeit innerhalb von Arbeitsgängen</translation>
    </message>
    <message>
        <source>Fixed buffer</source>
        <translation>Fester Puffer</translation>
    </message>
    <message>
        <source>Dynamic buffer</source>
        <translation>Dynamischer Puffer</translation>
    </message>
    <message>
        <source>Transfer time</source>
        <translation>Transferzeit</translation>
    </message>
    <message>
        <source>Schedule Constraints</source>
        <translation>Planungsbeschränkungen</translation>
    </message>
    <message>
        <source>Constraint types</source>
        <translation>Beschränkungsarten</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Erste</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzte</translation>
    </message>
    <message>
        <source>Longest</source>
        <translation>Längste</translation>
    </message>
    <message>
        <source>&amp;Constraint shown:</source>
        <translation>&amp;Angezeigte Beschränkung:</translation>
    </message>
    <message>
        <source>Show the constraints of the &amp;selected blocks</source>
        <translation>Beschränkungen der &amp;ausgewählten Blöcke anzeigen</translation>
    </message>
    <message>
        <source>Show the constraint &amp;texts</source>
        <translation>Beschränkungs&amp;texte anzeigen</translation>
    </message>
    <message>
        <source>Sequences</source>
        <translation>Sequenzen</translation>
    </message>
    <message>
        <source>&amp;One sequence key for all the selected blocks</source>
        <translation>&amp;Ein Sequenzschlüssel für alle ausgewählten Blöcke</translation>
    </message>
    <message>
        <source>One sequence key for &amp;each block</source>
        <translation>Ein Sequenzschlüssel für &amp;jeden Block</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Manufacturing order</source>
        <translation>Fertigungsauftrag</translation>
    </message>
    <message>
        <source>Manufacturing order step</source>
        <translation>Arbeitsgang eines Fertigungsauftrags</translation>
    </message>
    <message>
        <source>Historical work team</source>
        <translation>Historisches Arbeitsteam</translation>
    </message>
    <message>
        <source>Scheduled work team</source>
        <translation>Geplantes Arbeitsteam</translation>
    </message>
    <message>
        <source>Leveled work team</source>
        <translation>Abgeglichenes Arbeitsteam</translation>
    </message>
</context>
</TS>
